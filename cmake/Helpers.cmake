# velmoran_test(NAME SOURCES... LIBS ... [ENVIRONMENT VAR=value] [TIMEOUT seconds]
#               [NO_UNITY] [NO_PCH]): a GoogleTest executable registered with
# CTest; each of its tests runs with the environment given, and within the time
# given (120 s by default).
# Its sources are compiled as tests are (velmoran_test_options) and in unity
# batches: several test files in one compile, so names at file scope (in
# anonymous namespaces too) must differ between the files of one program. A
# clash reads "redefinition of ... {anonymous}::name" with both files named:
# rename one, or give the program NO_UNITY to compile each file on its own.
# NO_PCH leaves out the shared precompiled header.
function(velmoran_test name)
  if(NOT VELMORAN_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "NO_UNITY;NO_PCH" "TIMEOUT" "ENVIRONMENT;SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} velmoran_warnings GTest::gtest GTest::gtest_main GTest::gmock)
  velmoran_test_options(${name})
  if(T_NO_PCH)
    set_property(TARGET ${name} PROPERTY DISABLE_PRECOMPILE_HEADERS ON)
  endif()
  if(VELMORAN_TEST_UNITY AND NOT T_NO_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VELMORAN_TEST_UNITY_BATCH})
    # GCC takes a test file included into a batch for a header, and a test
    # class derived from a fixture in an anonymous namespace is no fault there.
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  if(VELMORAN_ASAN)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/test_support/lsan_suppressions.cpp)
  endif()
  # The program runs with the tests' shared display (test_display.sh) and the
  # test's own variables, which come through `cmake -E env` in front of the
  # program: the discovery flattens a list given as ENVIRONMENT, so a second
  # variable there would be read as a property name.
  set(emulator ${VELMORAN_TEST_DISPLAY} run ${VELMORAN_TEST_DISPLAY_FOLDER})
  if(T_ENVIRONMENT)
    list(APPEND emulator ${CMAKE_COMMAND} -E env ${T_ENVIRONMENT})
  endif()
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${emulator})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "TMPDIR=${VELMORAN_TEST_TMPDIR}" FIXTURES_REQUIRED test_environment)
endfunction()

# velmoran_test_options(TARGET): a test program is compiled at -O1 with line
# tables only (the code it tests keeps the build type's options), with the
# precompiled header every test program shares.
function(velmoran_test_options name)
  target_compile_options(${name} PRIVATE ${VELMORAN_TEST_COMPILE_OPTIONS})
  target_compile_definitions(${name} PRIVATE ${VELMORAN_TEST_COMPILE_DEFINITIONS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/test_support)
  if(VELMORAN_TEST_PCH)
    target_precompile_headers(${name} REUSE_FROM velmoran_test_pch)
  endif()
endfunction()

# velmoran_test_pch(): the precompiled header of every test program: GoogleTest,
# GoogleMock, the standard headers most tests include and the shared test
# helpers (cmake/test_support). Made once, with the test programs' options, and
# reused by each of them.
function(velmoran_test_pch)
  if(NOT VELMORAN_TESTS OR NOT VELMORAN_TEST_PCH)
    return()
  endif()
  add_library(velmoran_test_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/test_support/precompiled.cpp)
  # Compiled as the programs' own sources are: position-independent code for
  # an executable, not for a library (the compiler rejects the header otherwise).
  set_property(TARGET velmoran_test_pch PROPERTY POSITION_INDEPENDENT_CODE OFF)
  if(CMAKE_POSITION_INDEPENDENT_CODE)
    target_compile_options(velmoran_test_pch PRIVATE -fPIE)
  endif()
  target_link_libraries(velmoran_test_pch PRIVATE velmoran_warnings GTest::gtest GTest::gmock)
  target_compile_options(velmoran_test_pch PRIVATE ${VELMORAN_TEST_COMPILE_OPTIONS})
  target_compile_definitions(velmoran_test_pch PRIVATE ${VELMORAN_TEST_COMPILE_DEFINITIONS})
  target_include_directories(velmoran_test_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/test_support)
  target_precompile_headers(velmoran_test_pch PRIVATE
    <gtest/gtest.h> <gmock/gmock.h>
    <algorithm> <array> <atomic> <chrono> <cstdint> <cstring> <filesystem> <fstream> <functional> <map>
    <memory> <mutex> <optional> <span> <sstream> <string> <string_view> <thread> <unordered_map> <vector>
    <velmoran_test/files.h> <velmoran_test/errors.h>)
endfunction()

# velmoran_test_environment(TEST...): tests added with add_test run with the
# same temporary folder as those of velmoran_test.
function(velmoran_test_environment)
  set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT "TMPDIR=${VELMORAN_TEST_TMPDIR}")
  set_property(TEST ${ARGN} APPEND PROPERTY FIXTURES_REQUIRED test_environment)
endfunction()

# velmoran_bench(NAME SOURCES... LIBS ...): a Google Benchmark executable. The
# `bench` target runs every one (cmake/bench_table.cmake) and prints the table
# of goals; `run_NAME` runs one with its full output.
function(velmoran_bench name)
  if(NOT VELMORAN_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} velmoran_warnings benchmark::benchmark benchmark::benchmark_main)
  # velmoran_bench/goal.h: a path timed against its reference, reported as counters.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/bench_support)
  add_custom_target(run_${name} COMMAND ${name} DEPENDS ${name} USES_TERMINAL)
  add_dependencies(bench_programs ${name})
  set_property(GLOBAL APPEND PROPERTY VELMORAN_BENCHES $<TARGET_FILE:${name}>)
endfunction()

# After every benchmark is declared: `bench` runs them all and prints the table.
function(velmoran_bench_table)
  if(NOT VELMORAN_BENCH)
    return()
  endif()
  get_property(benches GLOBAL PROPERTY VELMORAN_BENCHES)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/bench_programs.txt CONTENT "${benches}")
  add_custom_target(bench
    COMMAND ${CMAKE_COMMAND} -DLIST_FILE=${CMAKE_BINARY_DIR}/bench_programs.txt -P ${PROJECT_SOURCE_DIR}/cmake/bench_table.cmake
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DEPENDS bench_programs
    VERBATIM USES_TERMINAL)
endfunction()

# velmoran_layers(NAME FOLDER NAME FOLDER ...): libraries that depend one way
# only, lowest first. Every build checks that no file of a layer includes a
# header of a layer above it (cmake/check_layers.cmake).
function(velmoran_layers)
  add_custom_target(check_layers ALL
    COMMAND ${CMAKE_COMMAND} "-DROOT=${PROJECT_SOURCE_DIR}" "-DLAYERS=${ARGN}" -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
    COMMENT "Checking that the runtime's libraries include downward only"
    VERBATIM)
endfunction()
