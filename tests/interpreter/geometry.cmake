dz_test(interpreter_geometry_test
  LABELS interpreter
  SOURCES MotionLimitsTest.cpp FrontEndTest.cpp
  LIBS app)
