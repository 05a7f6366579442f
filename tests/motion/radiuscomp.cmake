dz_test(motion_radiuscomp_test LABELS motion
  SOURCES RadiusCompTest.cpp
  LIBS interpreter)
