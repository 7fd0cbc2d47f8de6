# Tests of the root view's start-up, sign-in and exit, and of the first-run guide.
tovira_add_test(NAME test_app_guide
  SOURCES startup/GuideTest.cpp
  LIBS tovira_app_views
  LABELS unit)
add_dependencies(test_app_guide tovira_assets_ui)
tovira_add_test(NAME test_app_catalogue
  SOURCES startup/CatalogueTest.cpp
  LIBS tovira_app_core
  LABELS unit)
tovira_add_test(NAME test_app_root_view
  SOURCES startup/RootViewTest.cpp
  LIBS tovira_app_startup tovira_server_test_fixtures tovira_httplib PkgConfig::SQLITE3
  LABELS integration)
target_compile_definitions(test_app_root_view PRIVATE TOVIRA_SERVER_BINARY="$<TARGET_FILE:tovira-server>")
add_dependencies(test_app_root_view tovira-server tovira_assets_ui tovira_avatar_assets)
