# The application's faces of the native extensions: the WeChat share facade and
# the analytics facade.
add_library(tovira_app_device STATIC
  ${CMAKE_CURRENT_LIST_DIR}/data/AnalyticsManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/share/ShareWeChat.cpp)
target_include_directories(tovira_app_device PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tovira_app_device
  PUBLIC rt_core rt_device rt_display rt_io rt_media tovira_app_core tovira_app_shell
  PRIVATE tovira_warnings)
target_link_libraries(tovira_app INTERFACE tovira_app_device)
