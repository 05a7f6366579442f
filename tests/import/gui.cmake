# The import dialogs, run under xvfb-run; screenshots in build/screenshots.
dz_gui_test(import_gui_test LABELS gui import
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ImportDialogsGuiTest.cpp ${CMAKE_CURRENT_LIST_DIR}/HpglImportDialogTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImportNumberFieldsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WxImageRasterTest.cpp ${CMAKE_CURRENT_LIST_DIR}/BmpImportDialogTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ImageParserTest.cpp ${CMAKE_CURRENT_LIST_DIR}/HpglToolSelectionGuiTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SegmentEditorGuiTest.cpp
  LIBS import_gui import tools_gui widgets_gui)
