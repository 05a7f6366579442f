# Parameter files stay valid UTF-8 whatever bytes the program stores.
dz_test(parameters_parafile_utf8_test LABELS parameters
  SOURCES ParaFileUtf8Test.cpp
  LIBS parameters)
