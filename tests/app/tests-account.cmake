# Tests of the account screens.
tovira_add_test(NAME test_app_account
  SOURCES account/RegisterChecksTest.cpp
  LIBS tovira_app_views
  LABELS unit)
# The account screens on the interface art, their commands answered by a loopback peer.
tovira_add_test(NAME test_app_account_screens
  SOURCES account/AccountScreensTest.cpp
  LIBS tovira_app_startup tovira_httplib
  LABELS unit)
add_dependencies(test_app_account_screens tovira_assets_ui)
