# Tests of dressing the avatar: the dispatcher and its part handlers, stored
# faces and the face application, against a small generated package and an
# asset server.
tovira_add_test(NAME test_app_figure
  SOURCES figure/DressingFixture.cpp figure/ModelHandleTest.cpp figure/LowerBodyTest.cpp figure/AccessoryTest.cpp figure/MotionHandleTest.cpp figure/FaceTest.cpp figure/FaceTextureHandleTest.cpp
          scene/AvatarPackage.cpp ${CMAKE_SOURCE_DIR}/tests/runtime/scene3d/GlbFixture.cpp
  LIBS tovira_app_figure tovira_app_main tovira_httplib
  LABELS unit)
add_dependencies(test_app_figure tovira_assets_ui)
target_include_directories(test_app_figure PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests/runtime/scene3d)
# The package's avatar dressed and drawn (skips without the package or GL).
tovira_add_test(NAME test_app_figure_gl
  SOURCES figure/DressingRenderTest.cpp
  LIBS tovira_app_figure
  LABELS gl)
add_dependencies(test_app_figure_gl tovira_avatar_assets tovira_assets_ui)
