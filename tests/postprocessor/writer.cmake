dz_test(postprocessor_writer_test LABELS postprocessor
  SOURCES ApproachTest.cpp WordFormatTest.cpp WriterTest.cpp SmartWopTest.cpp
  LIBS postprocessor)
