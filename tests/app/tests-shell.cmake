# Tests of the display shell, the framework widgets and the debug log.
tovira_add_test(NAME test_app_debug_log
  SOURCES shell/JDebugerTest.cpp
  LIBS tovira_app_shell
  LABELS unit)
tovira_add_test(NAME test_app_shell
  SOURCES shell/GameViewTest.cpp shell/GameViewRecordTest.cpp shell/WidgetsTest.cpp
  LIBS tovira_app_shell
  LABELS unit)
tovira_add_test(NAME test_app_stage_composition
  SOURCES shell/StageCompositionTest.cpp
  LIBS tovira_app_shell rt_host rt_symbols rt_media
  LABELS gl)
