# The settings dialogs and calculators on screen; run under xvfb-run,
# screenshots in build/screenshots.
dz_gui_test(settings_gui_test LABELS settings
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CalcDriveTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StepCalcDlgTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GUISettingsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AxisOptionsDialogTest.cpp
  LIBS settings_gui widgets_gui foundation_gui)
