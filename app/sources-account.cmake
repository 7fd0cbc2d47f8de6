# The account screens: login, registration and the personal centre, with the
# frame and the large button they share.
add_library(tovira_app_account STATIC
  ${CMAKE_CURRENT_LIST_DIR}/views/account/RegisterChecks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/account/UILoginButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/account/UIMenuBack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/account/UIRegisterView.cpp)
target_include_directories(tovira_app_account PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tovira_app_account
  PUBLIC tovira_app_views tovira_app_widgets tovira_app_core tovira_app_shell rt_display
  PRIVATE tovira_warnings)
target_link_libraries(tovira_app INTERFACE tovira_app_account)
