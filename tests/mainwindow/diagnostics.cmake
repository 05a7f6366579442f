# The diagnostics page's I/O lists, part counter and torch-height controls, headless.
dz_test(mainwindow_diagnostics_test LABELS mainwindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DiagnosticsIoModelTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PartCounterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ThcControlsDisplayTest.cpp ${CMAKE_CURRENT_LIST_DIR}/JogArrowsTest.cpp
  LIBS mainwindow)
# The same on the main window with a simulated machine (the tool-path view: OpenGL).
dz_gui_test(mainwindow_diagnostics_gui_test LABELS mainwindow gui gl
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FrameDiagnosticsTest.cpp
  LIBS mainwindow_gui)
# What the toolkit reports at the main window's first show; the drawn pictures.
dz_gui_test(mainwindow_first_show_gui_test LABELS mainwindow gui
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FirstShowTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FramePicturesTest.cpp
  LIBS mainwindow_gui)
