# Tests of the screens and their common widgets, on the generated interface art.
tovira_add_test(NAME test_app_views
  SOURCES views/ViewsTest.cpp views/MainScreenTest.cpp views/GalleriesTest.cpp views/CaptionTest.cpp
  LIBS tovira_app_views tovira_app_main tovira_httplib
  LABELS unit)
add_dependencies(test_app_views tovira_assets_ui)
# The snapshot share draws the 3D scene: it needs a GL context.
tovira_add_test(NAME test_app_views_gl
  SOURCES views/ShareSnapshotTest.cpp
  LIBS tovira_app_views rt_host rt_media
  LABELS gl)
add_dependencies(test_app_views_gl tovira_assets_ui)
