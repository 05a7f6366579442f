dz_test(motion_vectorfilter_test LABELS motion
  SOURCES VectorFilterTest.cpp
  LIBS motion)
