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
