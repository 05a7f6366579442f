# The main timer's pace (fast, quiet, woken), headless.
dz_test(mainwindow_pace_test LABELS mainwindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainTickPaceTest.cpp
  LIBS mainwindow)
