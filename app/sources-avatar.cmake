# The avatar's data and utilities: model download queue, motion configuration,
# avatar utilities and the built-in pictures.
add_library(tovira_app_avatar STATIC
  ${CMAKE_CURRENT_LIST_DIR}/loaders/AssetFetch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loaders/ModelLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loaders/QueueLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main/Textures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main/load/MotionEffectConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utils/AvatarUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utils/BackgroundFit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utils/MyMatrixUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utils/Scene3DUtil.cpp)
target_include_directories(tovira_app_avatar PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tovira_app_avatar
  PUBLIC rt_core rt_io rt_media rt_display rt_scene3d tovira_app_shell nlohmann_json::nlohmann_json
  PRIVATE pugixml::pugixml tovira_warnings)
target_link_libraries(tovira_app_avatar PUBLIC tovira_app_core)
target_link_libraries(tovira_app INTERFACE tovira_app_avatar)
