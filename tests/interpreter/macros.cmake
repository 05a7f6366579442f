dz_test(interpreter_macro_table_test
  LABELS interpreter
  SOURCES MacroTableTest.cpp
  LIBS interpreter)
