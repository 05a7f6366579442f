# Loading large program texts: progress, breaks and staged index entries.
dz_test(interpreter_text_loading_test
  LABELS interpreter
  SOURCES TextLoadingTest.cpp
  LIBS interpreter)
