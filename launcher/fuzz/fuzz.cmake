# The request path under the fuzzer, included by launcher/CMakeLists.txt so that the core's sources
# keep their settings. The ordinary build replays the committed corpus and every crash input as a
# test, under AddressSanitizer and UndefinedBehaviorSanitizer; `make fuzz` configures a clang build
# with KARROWEN_FUZZ=ON and runs request_fuzzer for a set time.
option(KARROWEN_FUZZ "Build the libFuzzer target (clang only)" OFF)

set(FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
set(FUZZ_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
# The request path as the launcher has it (the core but its platform seam, the browser start and the
# lifetime rules): disk and network are the fuzz build's stubs.
get_target_property(FUZZ_SOURCES karrowen_core SOURCES)
list(FILTER FUZZ_SOURCES EXCLUDE REGEX "platform/|browser\\.cpp|lifetime\\.cpp")
list(APPEND FUZZ_SOURCES ${FUZZ_DIR}/request_fuzzer.cpp ${FUZZ_DIR}/stub_platform.cpp)

function(fuzz_target name)
  add_executable(${name} ${ARGN} ${FUZZ_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${FUZZ_DIR})
  target_link_libraries(${name} PRIVATE Boost::headers Threads::Threads)
  target_compile_definitions(${name} PRIVATE BOOST_BEAST_USE_STD_STRING_VIEW BOOST_ASIO_NO_DEPRECATED)
endfunction()

fuzz_target(fuzz_replay ${FUZZ_DIR}/replay.cpp)
# -O1: the sanitizers' checks are the point, and heavier optimisation only slows the build.
target_compile_options(fuzz_replay PRIVATE ${FUZZ_SANITIZE} -O1)
target_link_options(fuzz_replay PRIVATE ${FUZZ_SANITIZE})
add_test(NAME fuzz_corpus_replay COMMAND fuzz_replay ${FUZZ_DIR}/corpus ${FUZZ_DIR}/crashes)

if(KARROWEN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KARROWEN_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  fuzz_target(request_fuzzer)
  target_compile_options(request_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
                                                -fno-omit-frame-pointer)
  target_link_options(request_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
endif()
