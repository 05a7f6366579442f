dz_test(v4l2_capture_tests LABELS camera platform
  SOURCES FakeV4l2Io.cpp V4l2CaptureTest.cpp
  LIBS platform foundation)
