# The display shell, the framework widgets and the debug log.
add_library(tovira_app_shell STATIC
  ambrook/display/DisplayContainerController.cpp
  ambrook/display/GameView.cpp
  ambrook/effect/ScaleSpring.cpp
  ambrook/ui/Gallery.cpp
  ambrook/ui/Toast.cpp
  core/JDebuger.cpp)
target_include_directories(tovira_app_shell PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tovira_app_shell
  PUBLIC rt_core rt_device rt_display tovira_app_core nlohmann_json::nlohmann_json
  PRIVATE tovira_warnings)
# The window host is for the executable; the libraries never know which host runs them.
target_link_libraries(tovira_app INTERFACE tovira_app_shell rt_host)
