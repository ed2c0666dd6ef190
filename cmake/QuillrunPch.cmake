# Precompiled headers: the Windows and standard library headers that nearly
# every file includes and, for the tests, the test framework. Each set is
# compiled once per build and reused by every target that takes it (GCC
# ignores one that does not fit a file's flags and reads the headers as
# usual, with a warning).
set(QUILLRUN_PCH_SYSTEM
  <winsock2.h> <windows.h>
  <algorithm> <atomic> <cstdint> <cstdio> <cstring> <functional> <map> <memory> <mutex> <set>
  <string> <utility> <vector>)

add_library(quillrun_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/pch_anchor.cpp)
target_precompile_headers(quillrun_pch PRIVATE ${QUILLRUN_PCH_SYSTEM})

# quillrun_use_pch(<target>...): the program's libraries and programs.
function(quillrun_use_pch)
  foreach(target ${ARGN})
    target_precompile_headers(${target} REUSE_FROM quillrun_pch)
  endforeach()
endfunction()

# Test programs are compiled with line tables and function names only, in
# both builds: full debug information doubles a test file's compile time and
# a failing test names its line anyway.
set(QUILLRUN_TEST_DEBUG_OPTION -g1)

# quillrun_setup_test_pch(): the tests' set, once GoogleTest is there.
function(quillrun_setup_test_pch)
  add_library(quillrun_test_pch STATIC ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/pch_anchor.cpp)
  target_link_libraries(quillrun_test_pch PRIVATE GTest::gtest)
  target_compile_options(quillrun_test_pch PRIVATE ${QUILLRUN_TEST_DEBUG_OPTION})
  target_precompile_headers(quillrun_test_pch PRIVATE ${QUILLRUN_PCH_SYSTEM} <gtest/gtest.h>)
endfunction()
