# The start-up of a run (settings, host, root, teardown) and the scripted run's
# probes, shared by the product's executable and the tests' own roots.
add_library(tovira_app_main STATIC
  AppMain.cpp
  AppProbes.cpp)
target_include_directories(tovira_app_main PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tovira_app_main PUBLIC tovira_app rt_host PRIVATE tovira_warnings)
