# The account screens: login, registration and the personal centre, with the
# frame and the large button they share. They are part of the screens' library
# because the main screen opens the centre and the centre is made of screens'
# widgets.
target_sources(tovira_app_views PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/views/account/RegisterChecks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/account/UIAbout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/account/UIEmailEdit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/account/UIFeedBack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/account/UIHelp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/account/UILoginButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/account/UIMenuBack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/account/UIPersonalMain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/account/UIRegisterView.cpp)
