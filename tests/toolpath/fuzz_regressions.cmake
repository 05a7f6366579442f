# Saved inputs of the STL fuzz target (seeds and every former finding)
# replayed through its code, built without the fuzzer.
dz_test(toolpath_fuzz_stl_replay_test
  LABELS toolpath
  SOURCES ${PROJECT_SOURCE_DIR}/fuzz/FuzzReplayTest.cpp ${PROJECT_SOURCE_DIR}/fuzz/StlFuzz.cpp
  LIBS toolpath)
target_include_directories(toolpath_fuzz_stl_replay_test PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
target_compile_definitions(toolpath_fuzz_stl_replay_test PRIVATE
  DZ_FUZZ_CASES="${CMAKE_CURRENT_SOURCE_DIR}/data/fuzz/stl")
