# velmoran_test(NAME SOURCES... LIBS ... [ENVIRONMENT VAR=value] [TIMEOUT seconds]): a
# GoogleTest executable registered with CTest; each of its tests runs with the
# environment given, and within the time given (120 s by default).
function(velmoran_test name)
  if(NOT VELMORAN_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT" "ENVIRONMENT;SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} velmoran_warnings GTest::gtest GTest::gtest_main GTest::gmock)
  # Shared test helpers (velmoran_test/files.h).
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/test_support)
  if(VELMORAN_ASAN)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/test_support/lsan_suppressions.cpp)
  endif()
  # The test's own variables come through `cmake -E env` in front of the
  # program: the discovery flattens a list given as ENVIRONMENT, so a second
  # variable there would be read as a property name.
  if(T_ENVIRONMENT)
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${T_ENVIRONMENT})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "TMPDIR=${VELMORAN_TEST_TMPDIR}" FIXTURES_REQUIRED test_temp_folder)
endfunction()

# velmoran_test_environment(TEST...): tests added with add_test run with the
# same temporary folder as those of velmoran_test.
function(velmoran_test_environment)
  set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT "TMPDIR=${VELMORAN_TEST_TMPDIR}")
  set_property(TEST ${ARGN} APPEND PROPERTY FIXTURES_REQUIRED test_temp_folder)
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
