# Tests of the avatar library: loaders, motion configuration, avatar utilities.
# Debian's cpp-httplib is a compiled library; its flags come from its pkg-config file.
if(NOT TARGET PkgConfig::TOVIRA_TEST_HTTPLIB)
  pkg_check_modules(TOVIRA_TEST_HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
endif()
tovira_add_test(NAME test_app_avatar
  SOURCES avatar/AvatarUtilsTest.cpp avatar/LoaderTest.cpp ${CMAKE_SOURCE_DIR}/tests/runtime/scene3d/GlbFixture.cpp
  LIBS tovira_app_avatar PkgConfig::TOVIRA_TEST_HTTPLIB
  LABELS unit)
target_include_directories(test_app_avatar PRIVATE ${CMAKE_SOURCE_DIR}/tests/runtime/scene3d)
# Renders the default avatar of both sexes from the generated package (skips without it).
tovira_add_test(NAME test_app_avatar_gl
  SOURCES avatar/AvatarRenderTest.cpp
  LIBS tovira_app_avatar
  LABELS gl)
if(TARGET tovira_avatar_assets)
  add_dependencies(test_app_avatar_gl tovira_avatar_assets)
endif()
