# Tests of the application core: state, settings, the local record store and
# the application-server link, against a real database file and a loopback server.
tovira_add_test(NAME test_app_core
  SOURCES
    core/AppStateTest.cpp
    core/DataBaseOperatorTest.cpp
    core/PHPCommTest.cpp
    core/SettingsTest.cpp
  LIBS tovira_app_core tovira_httplib PkgConfig::SQLITE3)
