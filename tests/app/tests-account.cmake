# Tests of the account screens.
tovira_add_test(NAME test_app_account
  SOURCES account/RegisterChecksTest.cpp
  LIBS tovira_app_views
  LABELS unit)
