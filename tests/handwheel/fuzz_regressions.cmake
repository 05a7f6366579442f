# Saved inputs of the HID report fuzz target (seeds and every former finding)
# replayed through its code, built without the fuzzer.
dz_test(hid_reports_fuzz_replay_test
  LABELS handwheel
  SOURCES ${PROJECT_SOURCE_DIR}/fuzz/FuzzReplayTest.cpp ${PROJECT_SOURCE_DIR}/fuzz/HidReportsFuzz.cpp
  LIBS handwheel)
target_include_directories(hid_reports_fuzz_replay_test PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
target_compile_definitions(hid_reports_fuzz_replay_test PRIVATE
  DZ_FUZZ_CASES="${CMAKE_CURRENT_SOURCE_DIR}/data/fuzz/hid_reports")
