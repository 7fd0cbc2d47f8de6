# Tests of the application core: state, settings, the local record store and
# the application-server link, against a real database file and a loopback server.
if(NOT TARGET PkgConfig::TOVIRA_TEST_HTTPLIB)
  pkg_check_modules(TOVIRA_TEST_HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
endif()
tovira_add_test(NAME test_app_core
  SOURCES
    core/AppStateTest.cpp
    core/DataBaseOperatorTest.cpp
    core/PHPCommTest.cpp
    core/SettingsTest.cpp
  LIBS tovira_app_core PkgConfig::TOVIRA_TEST_HTTPLIB PkgConfig::SQLITE3)
