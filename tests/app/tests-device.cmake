# Tests of the application's faces of the native extensions, with a fake
# messenger or the desktop extensions in a temporary folder.
tovira_add_test(NAME test_app_device
  SOURCES device/AnalyticsManagerTest.cpp device/DeviceServicesTest.cpp device/ShareWeChatTest.cpp
  LIBS tovira_app_device rt_media
  LABELS unit)
