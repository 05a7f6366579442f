# Dialogs of the motion area, run under xvfb-run.
dz_gui_test(motion_gui_test LABELS motion gui
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TrajectoryDialogTest.cpp
  LIBS motion_gui)
# The trajectory dialog opens on the shipped parameter sets.
target_compile_definitions(motion_gui_test PRIVATE DZ_SHIPPED_SETS="${PROJECT_SOURCE_DIR}/data/defaults")
