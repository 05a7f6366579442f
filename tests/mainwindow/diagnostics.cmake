# The diagnostics page's I/O lists, part counter and torch-height controls, headless.
dz_test(mainwindow_diagnostics_test LABELS mainwindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DiagnosticsIoModelTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PartCounterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ThcControlsDisplayTest.cpp ${CMAKE_CURRENT_LIST_DIR}/JogArrowsTest.cpp
  LIBS mainwindow)
