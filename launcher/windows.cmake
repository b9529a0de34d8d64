# Karrowen.exe: a GUI-subsystem x64 program (no console) with the icon group, version block and
# manifest, needing no DLL beyond the system's. Included by CMakeLists.txt when cross-compiling.
enable_language(RC)

# Windows 8.1 is the oldest system served; asio reads the same macro.
target_compile_definitions(karrowen_core PUBLIC _WIN32_WINNT=0x0603 WINVER=0x0603 WIN32_LEAN_AND_MEAN NOMINMAX)
target_sources(karrowen_core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/platform/winargs.cpp)
target_link_libraries(karrowen_core PUBLIC ws2_32 mswsock winhttp bcrypt)

set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/resources/karrowen.rc PROPERTIES OBJECT_DEPENDS
  "${CMAKE_CURRENT_SOURCE_DIR}/resources/karrowen.ico;${CMAKE_CURRENT_SOURCE_DIR}/resources/karrowen.manifest")
# Karrowen-test.exe is the wine test's: the same program with its test seams.
foreach(exe karrowen karrowen-test)
  target_sources(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/resources/karrowen.rc)
  # -mwindows: the GUI subsystem, so starting the launcher opens no console; main() stays the entry.
  target_link_options(${exe} PRIVATE -mwindows)
endforeach()
set_target_properties(karrowen PROPERTIES OUTPUT_NAME Karrowen)
set_target_properties(karrowen-test PROPERTIES OUTPUT_NAME Karrowen-test)
