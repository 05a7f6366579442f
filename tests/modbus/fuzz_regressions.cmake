# Saved inputs of the Modbus reply fuzz target (seeds and every former finding)
# replayed through its code, built without the fuzzer.
dz_test(modbus_fuzz_reply_replay_test
  LABELS modbus
  SOURCES ${PROJECT_SOURCE_DIR}/fuzz/FuzzReplayTest.cpp ${PROJECT_SOURCE_DIR}/fuzz/ModbusReplyFuzz.cpp
  LIBS modbus)
target_include_directories(modbus_fuzz_reply_replay_test PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
target_compile_definitions(modbus_fuzz_reply_replay_test PRIVATE
  DZ_FUZZ_CASES="${CMAKE_CURRENT_SOURCE_DIR}/data/fuzz/modbusreply")
