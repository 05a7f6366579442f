# An exception out of an event handler: the machine stops, the operator is told.
dz_gui_test(app_fault_test
  LABELS app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HandlerFaultTest.cpp
  LIBS app_gui)
