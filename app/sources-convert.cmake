# Making animated GIF stickers: the renderer and the app's handle on the
# native GIF encoder.
add_library(tovira_app_convert STATIC
  ${CMAKE_CURRENT_LIST_DIR}/convert/RenderToGif.cpp
  ${CMAKE_CURRENT_LIST_DIR}/extensions/GifEncoderExtension.cpp)
target_include_directories(tovira_app_convert PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tovira_app_convert
  PUBLIC tovira_app_views tovira_app_avatar tovira_app_device rt_device rt_display rt_scene3d
  PRIVATE tovira_warnings)
target_link_libraries(tovira_app INTERFACE tovira_app_convert)
