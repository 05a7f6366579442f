# Saved inputs of the hot-key file fuzz target (seeds and every former finding)
# replayed through its code, built without the fuzzer.
dz_test(hotkeys_fuzz_replay_test
  LABELS hotkeys
  SOURCES ${PROJECT_SOURCE_DIR}/fuzz/FuzzReplayTest.cpp ${PROJECT_SOURCE_DIR}/fuzz/HotkeysFuzz.cpp
  LIBS hotkeys)
target_include_directories(hotkeys_fuzz_replay_test PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
target_compile_definitions(hotkeys_fuzz_replay_test PRIVATE
  DZ_FUZZ_CASES="${CMAKE_CURRENT_SOURCE_DIR}/data/fuzz/hotkeys")
