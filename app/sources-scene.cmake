# The avatar in its scene: the avatar load, the main scene and its handlers,
# touch rotation and the per-frame motion synchronisation.
add_library(tovira_app_scene STATIC
  ${CMAKE_CURRENT_LIST_DIR}/main/MainScene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main/load/AvatarLoad.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main/status/ChangeSexHandle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main/status/EnterPhotoHandle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utils/MotionUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utils/RotateUtils.cpp)
target_include_directories(tovira_app_scene PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tovira_app_scene
  PUBLIC tovira_app_avatar tovira_app_views tovira_app_shell rt_display rt_scene3d
  PRIVATE tovira_warnings)
target_link_libraries(tovira_app INTERFACE tovira_app_scene)
