# The face-photo flow: the photo screens and their pages, the flow with its
# photo sources, fitting, colour step, face creation and thumbnail.
add_library(tovira_app_photo STATIC
  ${CMAKE_CURRENT_LIST_DIR}/photo/AdjustPhotoColor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/photo/AdjustPhotoShape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/photo/CameraUploadPhoto.cpp
  ${CMAKE_CURRENT_LIST_DIR}/photo/LocalUploadPhoto.cpp
  ${CMAKE_CURRENT_LIST_DIR}/photo/PhotoProbe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/photo/PhotoScene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/photo/PhotoShowThumb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/photo/PhotoSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/photo/SelectFaceStyle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/photo/PhotoView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/photo/UIPhoto.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/photo/UIPhotoColorAdjustPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/photo/UIPhotoGuide.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/photo/UIPhotoSizeAdjustPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/photo/UIPhotoStartPage.cpp)
target_include_directories(tovira_app_photo PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tovira_app_photo
  PUBLIC tovira_app_figure tovira_app_views tovira_app_widgets tovira_app_avatar rt_device rt_display rt_media rt_scene3d
  PRIVATE tovira_warnings)
target_link_libraries(tovira_app INTERFACE tovira_app_photo)
# The photo-mode switch of the scene starts the flow.
target_link_libraries(tovira_app_scene PUBLIC tovira_app_photo)
