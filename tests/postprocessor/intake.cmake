dz_test(postprocessor_intake_test LABELS postprocessor
  SOURCES IntakeTest.cpp ChainIndexTest.cpp OptimizeTest.cpp
  LIBS postprocessor)
