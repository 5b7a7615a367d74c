# velmoran_test(NAME SOURCES... LIBS ... [ENVIRONMENT VAR=value]): a GoogleTest
# executable registered with CTest; each of its tests runs with the environment given.
function(velmoran_test name)
  if(NOT VELMORAN_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "ENVIRONMENT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} velmoran_warnings GTest::gtest GTest::gtest_main GTest::gmock)
  # Shared test helpers (velmoran_test/files.h).
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/test_support)
  # The test's own variables come through `cmake -E env` in front of the
  # program: the discovery flattens a list given as ENVIRONMENT, so a second
  # variable there would be read as a property name.
  if(T_ENVIRONMENT)
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${T_ENVIRONMENT})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120
    ENVIRONMENT "TMPDIR=${VELMORAN_TEST_TMPDIR}" FIXTURES_REQUIRED test_temp_folder)
endfunction()

# velmoran_test_environment(TEST...): tests added with add_test run with the
# same temporary folder as those of velmoran_test.
function(velmoran_test_environment)
  set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT "TMPDIR=${VELMORAN_TEST_TMPDIR}")
  set_property(TEST ${ARGN} APPEND PROPERTY FIXTURES_REQUIRED test_temp_folder)
endfunction()

# velmoran_bench(NAME SOURCES... LIBS ...): a Google Benchmark executable, run by the `bench` target.
function(velmoran_bench name)
  if(NOT VELMORAN_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} velmoran_warnings benchmark::benchmark benchmark::benchmark_main)
  add_custom_target(run_${name} COMMAND ${name} DEPENDS ${name} USES_TERMINAL)
  add_dependencies(bench run_${name})
endfunction()
