# The one check of the operator's rights that every action path passes.
dz_test(mainwindow_rights_test LABELS mainwindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ActionRightsTest.cpp
  LIBS mainwindow users)

# The same rights on the main window: a logged-out operator's hot keys, MDI
# window and start toggle, and the menu items that rewire the machine.
dz_gui_test(mainwindow_rights_gui_test LABELS mainwindow gl
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FrameRightsTest.cpp
  LIBS app_gui)
