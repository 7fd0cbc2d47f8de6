# Tests of the shared widgets of the screens, on a stage with the package's art.
tovira_add_test(NAME test_app_widgets
  SOURCES widgets/UIKineticContainerTest.cpp widgets/UISexChangeTest.cpp widgets/UISliderBarTest.cpp
          widgets/UITextInputTest.cpp widgets/UIToggleSwitchTest.cpp widgets/UITouchAreaTest.cpp
  LIBS tovira_app_widgets
  LABELS unit)
add_dependencies(test_app_widgets tovira_assets_ui)
