# Hostile and long-running input: allocation-free conditions, broken loads.
dz_test(interpreter_robustness_test
  LABELS interpreter
  SOURCES RobustnessTest.cpp LongRunTest.cpp ${PROJECT_SOURCE_DIR}/bench/interpreter/AllocationCounter.cpp
  LIBS app)
# It replaces the global allocator, so it is compiled on its own (see bench/).
set_source_files_properties(${PROJECT_SOURCE_DIR}/bench/interpreter/AllocationCounter.cpp
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
target_include_directories(interpreter_robustness_test PRIVATE ${PROJECT_SOURCE_DIR}/bench/interpreter)
target_compile_definitions(interpreter_robustness_test PRIVATE
  DZ_NCSIM_PARAMS="${PROJECT_SOURCE_DIR}/tests/motion/data/ncsim-params")
