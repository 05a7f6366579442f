# The predefined parameter sets shipped in data/defaults, and the sample
# programs of data/samples run on them by the headless program runner.
dz_test(parameters_shippedsets_test LABELS parameters
  SOURCES ShippedSetsTest.cpp
  LIBS parameters mainwindow)
target_compile_definitions(parameters_shippedsets_test PRIVATE
  DZ_SHIPPED_SETS="${PROJECT_SOURCE_DIR}/data/defaults"
  DZ_SHIPPED_SAMPLES="${PROJECT_SOURCE_DIR}/data/samples"
  DZ_NCSIM="$<TARGET_FILE:ncsim>")
add_dependencies(parameters_shippedsets_test ncsim)
