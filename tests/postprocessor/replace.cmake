dz_test(postprocessor_replace_test LABELS postprocessor
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReplaceBesideTest.cpp
  LIBS postprocessor)
