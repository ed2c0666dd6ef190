# Tests are Windows executables; ctest runs them through scripts/wine-run
# (the cross-compiling emulator) under the Wine of the build's architecture,
# inside the prefix scripts/test prepares. QUILLRUN_WINE_RUN is that command
# line, for tests that start their program through a wrapper of their own.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(QUILLRUN_WINE_ARCH win64)
else()
  set(QUILLRUN_WINE_ARCH win32)
endif()
set(QUILLRUN_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run --${QUILLRUN_WINE_ARCH})
set(CMAKE_CROSSCOMPILING_EMULATOR "${QUILLRUN_WINE_RUN}" CACHE STRING "" FORCE)
# A test that shows the program's main window, keeps its single instance or
# runs the whole program runs on a Wine prefix and an X display of its own
# (scripts/isolated-run), so such tests run side by side instead of one at a
# time.
set(QUILLRUN_ISOLATED_RUN ${CMAKE_CURRENT_LIST_DIR}/../scripts/isolated-run --${QUILLRUN_WINE_ARCH})

macro(quillrun_setup_gtest)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Our own main for every test program (see tests/support/test_main.cpp).
  add_library(quillrun_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
  target_link_libraries(quillrun_test_main PUBLIC GTest::gmock GTest::gtest)
  target_compile_definitions(quillrun_test_main PRIVATE QUILLRUN_SKIP_EXIT_CODE=${QUILLRUN_SKIP_EXIT_CODE})
endmacro()

# quillrun_add_test(<name> SOURCES ... [LIBS ...] [TIMEOUT s] [LABELS ...] [ISOLATED])
# One test executable, registered with ctest under <name>. Test files are
# found relative to the executable: it runs in its own build folder.
# ISOLATED: it runs on a Wine and a display of its own (see above).
function(quillrun_add_test name)
  cmake_parse_arguments(T "ISOLATED" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} quillrun_test_main)
  target_compile_options(${name} PRIVATE ${QUILLRUN_TEST_DEBUG_OPTION})
  target_precompile_headers(${name} REUSE_FROM quillrun_test_pch)
  if(T_ISOLATED)
    quillrun_add_isolated_test(${name} ${name})
  else()
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  quillrun_mark_skips_when_folder_ends()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# quillrun_add_isolated_test(<test name> <executable target> [args...]): the
# target's program as a test of its own Wine and display, run in the current
# build folder (set WORKING_DIRECTORY after to change it).
function(quillrun_add_isolated_test name target)
  add_test(NAME ${name} COMMAND ${QUILLRUN_ISOLATED_RUN} ${QUILLRUN_WINE_RUN} $<TARGET_FILE:${target}> ${ARGN}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  quillrun_mark_skips_when_folder_ends()
endfunction()

# A test that skipped a case shows as skipped, never as passed. Our gtest
# main ends with QUILLRUN_SKIP_EXIT_CODE when a case skipped and none failed
# (a pattern on gtest's skip line would also hide a failure beside it);
# unittest says "OK (skipped=N)" only when nothing failed. Every test of a
# folder that adds one through these functions is marked when the folder's
# list ends (tests can be marked only in their own folder).
set(QUILLRUN_SKIP_EXIT_CODE 77)
function(quillrun_mark_skips_of_folder)
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(tests)
    set_tests_properties(${tests} PROPERTIES SKIP_RETURN_CODE ${QUILLRUN_SKIP_EXIT_CODE}
      SKIP_REGULAR_EXPRESSION "OK \\(skipped=[0-9]+\\)")
  endif()
endfunction()
function(quillrun_mark_skips_when_folder_ends)
  get_property(scheduled DIRECTORY PROPERTY QUILLRUN_SKIPS_MARKED)
  if(NOT scheduled)
    set_property(DIRECTORY PROPERTY QUILLRUN_SKIPS_MARKED TRUE)
    cmake_language(DEFER CALL quillrun_mark_skips_of_folder)
  endif()
endfunction()

# quillrun_add_bench(<name> SOURCES ... [LIBS ...]): a benchmark program
# that prints figures; scripts/bench runs them, ctest does not.
function(quillrun_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS})
  set_property(GLOBAL APPEND PROPERTY QUILLRUN_BENCHES ${name})
endfunction()
