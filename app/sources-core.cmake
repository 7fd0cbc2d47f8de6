# The application core: global state, value records, settings, the local
# record store and the application-server link.
add_library(tovira_app_core STATIC
  App.cpp
  Settings.cpp
  ambrook/data/database/DataBaseOperator.cpp
  ambrook/data/database/PasswordSealer.cpp
  data/PersonalData.cpp
  data/ShopData.cpp
  main/load/LoadEvent.cpp
  net/PHPCalls.cpp
  net/PHPComm.cpp
  vo/BackVo.cpp)
target_include_directories(tovira_app_core PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tovira_app_core
  PUBLIC rt_core rt_io rt_symbols rt_device nlohmann_json::nlohmann_json
  PRIVATE tovira_build_config CLI11::CLI11 PkgConfig::SODIUM tovira_warnings)
target_link_libraries(tovira_app INTERFACE tovira_app_core)
