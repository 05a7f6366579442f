dz_test(interpreter_program_run_test
  LABELS interpreter
  SOURCES ProgramRunTest.cpp
  LIBS app)
