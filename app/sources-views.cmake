# The screens: the screen manager, the splash, the main screen and its shop,
# and the common widgets they are made of (icon button, message box, progress
# overlay).
add_library(tovira_app_views STATIC
  ${CMAKE_CURRENT_LIST_DIR}/views/MainView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/UIMain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/UIStartPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/comp/MyAlertWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/comp/PrograssLoading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/comp/UIOptionBtn.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/shop/UIShop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/shop/UIShopLabelContainer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/shop/UIShopGrid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/shop/UIShopGridContainer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/shop/UIShareIconContainer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/guide/UIGuidePage.cpp)
target_include_directories(tovira_app_views PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tovira_app_views
  PUBLIC tovira_app_widgets tovira_app_core tovira_app_shell tovira_app_avatar tovira_app_device rt_display rt_symbols rt_scene3d nlohmann_json::nlohmann_json
  PRIVATE tovira_warnings)
target_link_libraries(tovira_app INTERFACE tovira_app_views)
