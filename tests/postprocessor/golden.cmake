# Written programs against golden files, run through the simulated machine.
dz_test(postprocessor_golden_test LABELS postprocessor
  SOURCES GoldenProgramTest.cpp
  LIBS postprocessor)
add_dependencies(postprocessor_golden_test ncsim)
target_compile_definitions(postprocessor_golden_test PRIVATE DZ_NCSIM="$<TARGET_FILE:ncsim>")
