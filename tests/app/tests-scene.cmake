# Tests of the avatar in its scene: the avatar load, touch rotation and the
# per-frame synchronisation, against a small generated package and asset server.
tovira_add_test(NAME test_app_scene
  SOURCES scene/AvatarLoadTest.cpp scene/MainSceneTest.cpp scene/SceneSyncTest.cpp scene/AvatarPackage.cpp
          ${CMAKE_SOURCE_DIR}/tests/runtime/scene3d/GlbFixture.cpp
  LIBS tovira_app_scene tovira_app_main tovira_httplib
  LABELS unit)
add_dependencies(test_app_scene tovira_assets_ui)
target_include_directories(test_app_scene PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests/runtime/scene3d)
# The real package's avatar through the avatar load, drawn (skips without the package).
tovira_add_test(NAME test_app_scene_gl
  SOURCES scene/AvatarSceneRenderTest.cpp
  LIBS tovira_app_scene
  LABELS gl)
add_dependencies(test_app_scene_gl tovira_avatar_assets)
