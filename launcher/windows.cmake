# Karrowen.exe: a GUI-subsystem x64 program (no console) with the icon group, version block and
# manifest, needing no DLL beyond the system's. Included by CMakeLists.txt when cross-compiling.
enable_language(RC)

# Windows 8.1 is the oldest system served; asio reads the same macro.
target_compile_definitions(karrowen_core PUBLIC _WIN32_WINNT=0x0603 WINVER=0x0603 WIN32_LEAN_AND_MEAN NOMINMAX)
target_sources(karrowen_core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/platform/winargs.cpp)
target_link_libraries(karrowen_core PUBLIC ws2_32 mswsock winhttp bcrypt)

target_sources(karrowen PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/resources/karrowen.rc)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/resources/karrowen.rc PROPERTIES OBJECT_DEPENDS
  "${CMAKE_CURRENT_SOURCE_DIR}/resources/karrowen.ico;${CMAKE_CURRENT_SOURCE_DIR}/resources/karrowen.manifest")
# -mwindows: the GUI subsystem, so starting the launcher opens no console; main() stays the entry.
target_link_options(karrowen PRIVATE -mwindows)
set_target_properties(karrowen PROPERTIES OUTPUT_NAME Karrowen)
