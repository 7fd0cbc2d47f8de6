# The caption: the clip on the main screen, the text tab's editor, the colour
# picker and the entry panel. They and the main screen call each other, so they
# are part of the screens' library.
target_sources(tovira_app_views PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/views/caption/MyTextField.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/caption/UITextColorGrids.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/caption/UITextEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/caption/UITextEnterPanel.cpp)
