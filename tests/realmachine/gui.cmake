# The E-stop test and maintenance dialogs, run under xvfb-run; screenshots in build/screenshots.
dz_gui_test(realmachine_gui_test LABELS realmachine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SafetyDialogsTest.cpp
  LIBS realmachine_gui widgets_gui)
