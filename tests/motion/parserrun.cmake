dz_test(motion_parserrun_test LABELS motion
  SOURCES ParserRunTest.cpp
  LIBS app)
