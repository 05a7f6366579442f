# Saved inputs of the logic-array fuzz target (seeds and every former finding)
# replayed through its code, built without the fuzzer.
dz_test(io_fuzz_logicarray_replay_test
  LABELS io
  SOURCES ${PROJECT_SOURCE_DIR}/fuzz/FuzzReplayTest.cpp ${PROJECT_SOURCE_DIR}/fuzz/LogicArrayFuzz.cpp
  LIBS io)
target_include_directories(io_fuzz_logicarray_replay_test PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
target_compile_definitions(io_fuzz_logicarray_replay_test PRIVATE
  DZ_FUZZ_CASES="${CMAKE_CURRENT_SOURCE_DIR}/data/fuzz/logicarray")
