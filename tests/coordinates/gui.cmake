# The coordinate dialogs, run under xvfb-run; screenshots in build/screenshots.
dz_gui_test(coordinates_gui_test LABELS coordinates gui
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OffsetDialogTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CoordDialogTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RotateDialogTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MatrixDialogTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SpindleMapDialogTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CoordDisplayTest.cpp
  LIBS coordinates_gui coordinates widgets_gui)
