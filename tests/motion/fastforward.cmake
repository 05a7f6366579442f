dz_test(motion_fastforward_test LABELS motion
  SOURCES FastForwardTest.cpp
  LIBS app)
