# The main window's function buttons, MDI button, modal field and traffic
# light on the simulated machine (tool-path view: OpenGL).
dz_gui_test(mainwindow_controls_gui_test LABELS mainwindow gl
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FrameControlsTest.cpp
  LIBS mainwindow_gui)
