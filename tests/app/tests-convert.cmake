# Tests of the GIF renderer's frame geometry and capture bound, and of the
# app's handle on the GIF encoder with a recording fake.
tovira_add_test(NAME test_app_convert
  SOURCES gif/RenderToGifTest.cpp
  LIBS tovira_app_convert
  LABELS unit)
