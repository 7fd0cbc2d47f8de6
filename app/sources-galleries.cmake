# The galleries on the shop's photo and GIF tabs: the saved-face and saved-GIF
# strips with their cells, and the GIF pop-up with its shares.
target_sources(tovira_app_views PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/views/shop/UIGifGrid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/shop/UIPhotoShowContainer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/shop/UIPhotoShowGrid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/shop/UIToviraContainer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/shop/UIToviraGrid.cpp)
