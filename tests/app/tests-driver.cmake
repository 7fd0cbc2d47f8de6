# The headless script driver, through a binary that runs the product's start-up
# with a small root of the tests' own.
# Built when the driver test that runs it is.
add_executable(tovira_driver_test_app EXCLUDE_FROM_ALL driver/DriverTestApp.cpp)
target_link_libraries(tovira_driver_test_app PRIVATE tovira_app_main tovira_warnings)

tovira_add_test(NAME test_app_driver
  SOURCES driver/DriverTest.cpp
  LIBS tovira_server_test_fixtures
  LABELS integration)
target_compile_definitions(test_app_driver PRIVATE
  TOVIRA_DRIVER_TEST_APP="$<TARGET_FILE:tovira_driver_test_app>"
  TOVIRA_SERVER_BINARY="$<TARGET_FILE:tovira-server>")
add_dependencies(test_app_driver tovira_driver_test_app tovira-server)

tovira_add_test(NAME test_app_main
  SOURCES driver/AppMainTest.cpp
  LIBS tovira_app_main
  LABELS gl)
