# Saved fuzz inputs (seeds and every former finding) replayed through the fuzz
# targets' own code, built without the fuzzer. A new finding goes into
# data/fuzz/<target>/ and becomes a case here.
foreach(_target reader interpreter expression)
  string(SUBSTRING ${_target} 0 1 _first)
  string(TOUPPER ${_first} _first)
  string(SUBSTRING ${_target} 1 -1 _rest)
  dz_test(interpreter_fuzz_${_target}_replay_test
    LABELS interpreter
    SOURCES ${PROJECT_SOURCE_DIR}/fuzz/FuzzReplayTest.cpp ${PROJECT_SOURCE_DIR}/fuzz/${_first}${_rest}Fuzz.cpp
    LIBS interpreter)
  target_include_directories(interpreter_fuzz_${_target}_replay_test PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
  target_compile_definitions(interpreter_fuzz_${_target}_replay_test PRIVATE
    DZ_FUZZ_CASES="${CMAKE_CURRENT_SOURCE_DIR}/data/fuzz/${_target}")
endforeach()
