# The zero buttons of the coordinate read-outs, headless.
dz_test(mainwindow_zeroing_test LABELS mainwindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AxisZeroingTest.cpp
  LIBS mainwindow)
# The coordinate read-outs of the four pages (the simulation's tool-path view: OpenGL).
dz_gui_test(mainwindow_coord_gui_test LABELS mainwindow gl
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FrameCoordPanelsTest.cpp
  LIBS mainwindow_gui)
dz_test(mainwindow_spindle_display_test LABELS mainwindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SpindleCoolantDisplayTest.cpp
  LIBS mainwindow)
