# Tests of the photo flow's rules: the fitting controls, the camera's placement,
# zoom and turn, the thumbnail, the upload body and the photo sources.
tovira_add_test(NAME test_app_photo
  SOURCES photo/PhotoFlowTest.cpp
  LIBS tovira_app_photo tovira_server_core rt_device
  LABELS unit)
target_compile_definitions(test_app_photo PRIVATE TOVIRA_PHOTO_FIXTURES="${CMAKE_BINARY_DIR}/test-fixtures/photo")
add_dependencies(test_app_photo tovira_assets_ui tovira_photo_fixture_files)
