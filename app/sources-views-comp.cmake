# The shared widgets of the screens: tap zones, sex toggle, kinetic strip, drag
# switch, input line and its label, slider panel.
add_library(tovira_app_widgets STATIC
  views/comp/Theme.cpp
  views/comp/TitleText.cpp
  views/comp/UIKineticContainer.cpp
  views/comp/UISexChange.cpp
  views/comp/UISliderBar.cpp
  views/comp/UITextInput.cpp
  views/comp/UIToggleSwitch.cpp
  views/comp/UITouchArea.cpp)
target_include_directories(tovira_app_widgets PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tovira_app_widgets
  PUBLIC tovira_app_core tovira_app_shell rt_display rt_symbols
  PRIVATE tovira_warnings)
target_link_libraries(tovira_app INTERFACE tovira_app_widgets)
