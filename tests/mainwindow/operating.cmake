# Work offsets, rotation, maintenance, macro list and the operating time from
# the main window, and what the operator sees of E-stop, demo mode and a
# five-axis jog page (the simulation's tool-path view: OpenGL).
dz_gui_test(mainwindow_operating_gui_test LABELS mainwindow gl
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FrameOperatingTest.cpp
  LIBS mainwindow_gui)
