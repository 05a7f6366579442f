dz_test(interpreter_execution_test
  LABELS interpreter
  SOURCES MovesTest.cpp StatementsTest.cpp MacrosTest.cpp OperatorPromptTest.cpp
  LIBS app)
