# The root view: start-up, sign-in and exit, with the login screen and its logins.
add_library(tovira_app_startup STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ToviraMobile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/login/UILoginMain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/login/UILoginPanel.cpp)
target_include_directories(tovira_app_startup PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tovira_app_startup
  PUBLIC tovira_app_scene tovira_app_convert tovira_app_views tovira_app_device tovira_app_avatar tovira_app_shell tovira_app_core
         rt_core rt_device rt_display rt_io rt_scene3d nlohmann_json::nlohmann_json
  PRIVATE tovira_warnings)
target_link_libraries(tovira_app INTERFACE tovira_app_startup)
