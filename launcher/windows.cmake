# Karrowen.exe: a GUI-subsystem x64 program (no console) with the icon group, version block and
# manifest, needing no DLL beyond the system's. Included by CMakeLists.txt when cross-compiling.
enable_language(RC)

# Windows 8.1 is the oldest system served; asio reads the same macro.
target_compile_definitions(karrowen_core PUBLIC _WIN32_WINNT=0x0603 WINVER=0x0603 WIN32_LEAN_AND_MEAN NOMINMAX)
target_sources(karrowen_core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/platform/winargs.cpp)
target_link_libraries(karrowen_core PUBLIC ws2_32 mswsock winhttp bcrypt)

# The version block and the manifest carry the project's version, in Windows's four parts.
set(KARROWEN_VERSION4 ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
string(REPLACE "." "," KARROWEN_VERSION_COMMAS ${KARROWEN_VERSION4})
set(KARROWEN_RESOURCES ${CMAKE_CURRENT_SOURCE_DIR}/resources)
set(KARROWEN_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/karrowen.manifest)
configure_file(resources/karrowen.manifest.in ${KARROWEN_MANIFEST} @ONLY)
configure_file(resources/karrowen.rc.in ${CMAKE_CURRENT_BINARY_DIR}/karrowen.rc @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/karrowen.rc PROPERTIES OBJECT_DEPENDS
  "${KARROWEN_RESOURCES}/karrowen.ico;${KARROWEN_MANIFEST}")
# Karrowen-test.exe is the wine test's: the same program with its test seams.
foreach(exe karrowen karrowen-test)
  target_sources(${exe} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/karrowen.rc)
  # -mwindows: the GUI subsystem, so starting the launcher opens no console; main() stays the entry.
  target_link_options(${exe} PRIVATE -mwindows)
endforeach()
set_target_properties(karrowen PROPERTIES OUTPUT_NAME Karrowen)
set_target_properties(karrowen-test PROPERTIES OUTPUT_NAME Karrowen-test)
