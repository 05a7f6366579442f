# The tool dialogs, run under xvfb-run; screenshots in build/screenshots.
dz_gui_test(tools_gui_test LABELS gui
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ToolDialogTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ToolListDialogTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ToolChangeDialogTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MaterialPickerTest.cpp
  LIBS tools_gui tools toolpath widgets_gui)
