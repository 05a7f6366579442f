# Saved inputs of the parameter-file fuzz target (seeds and every former
# finding) replayed through its code, built without the fuzzer.
dz_test(parameters_fuzz_parafile_replay_test
  LABELS parameters
  SOURCES ${PROJECT_SOURCE_DIR}/fuzz/FuzzReplayTest.cpp ${PROJECT_SOURCE_DIR}/fuzz/ParaFileFuzz.cpp
  LIBS parameters)
target_include_directories(parameters_fuzz_parafile_replay_test PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
target_compile_definitions(parameters_fuzz_parafile_replay_test PRIVATE
  DZ_FUZZ_CASES="${CMAKE_CURRENT_SOURCE_DIR}/data/fuzz/parafile")
