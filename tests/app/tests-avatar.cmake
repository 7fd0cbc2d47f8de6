# Tests of the avatar library: loaders, motion configuration, avatar utilities.
tovira_add_test(NAME test_app_avatar
  SOURCES avatar/AvatarUtilsTest.cpp avatar/LoaderTest.cpp ${CMAKE_SOURCE_DIR}/tests/runtime/scene3d/GlbFixture.cpp
  LIBS tovira_app_avatar tovira_httplib
  LABELS unit)
target_include_directories(test_app_avatar PRIVATE ${CMAKE_SOURCE_DIR}/tests/runtime/scene3d)
# Renders the default avatar of both sexes from the generated package (skips without it).
tovira_add_test(NAME test_app_avatar_gl
  SOURCES avatar/AvatarRenderTest.cpp
  LIBS tovira_app_avatar
  LABELS gl)
add_dependencies(test_app_avatar_gl tovira_avatar_assets)
