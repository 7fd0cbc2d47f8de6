# The display shell, the framework widgets and the debug log.
add_library(tovira_app_shell STATIC
  core/JDebuger.cpp)
target_include_directories(tovira_app_shell PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tovira_app_shell
  PUBLIC rt_core rt_device nlohmann_json::nlohmann_json
  PRIVATE tovira_warnings)
target_link_libraries(tovira_app INTERFACE tovira_app_shell)
