# tovira_add_test(NAME name SOURCES ... LIBS ... LABELS ...)
# One GoogleTest executable; each test case becomes a CTest test, discovered when
# CTest runs so that building never needs a GL context or a server.
function(tovira_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main tovira_warnings tovira_build_config)
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(TOVIRA_ONLY_UNIT_TESTS AND NOT "unit" IN_LIST T_LABELS)
    # The target stays, for the settings that its file gives it, but is neither
    # built nor registered.
    set_target_properties(${T_NAME} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    return()
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "TOVIRA_TEST_ARTIFACTS=${TOVIRA_TEST_ARTIFACTS}")
endfunction()
