# Dressing the avatar: the dispatcher of the shop's choices and its part
# handlers, the stored faces, and the face application of both face modes.
add_library(tovira_app_figure STATIC
  ${CMAKE_CURRENT_LIST_DIR}/main/figure/BackgroundHandle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main/figure/ClothesHandle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main/figure/CommonHandle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main/figure/DressHandle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main/figure/FigureHandle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main/figure/GlassesHandle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main/figure/ModelHandle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main/figure/MotionHandle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main/figure/RealfaceHandle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main/figure/ShoeHandle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main/figure/SuitHandle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/photo/handle/FaceHandle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/photo/handle/FaceTextureHandle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/photo/handle/MaskTextures.cpp)
target_include_directories(tovira_app_figure PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tovira_app_figure
  PUBLIC tovira_app_scene tovira_app_views tovira_app_avatar rt_display rt_scene3d
  PRIVATE tovira_warnings)
# The shop hands its choices to the dispatcher.
target_link_libraries(tovira_app_views PUBLIC tovira_app_figure)
target_link_libraries(tovira_app INTERFACE tovira_app_figure)
