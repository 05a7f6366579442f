# Needs root and a display: the main window on the module emulator.
dz_gui_test(mainwindow_net_gui_test LABELS mainwindow net
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainFrameNetTest.cpp ${PROJECT_SOURCE_DIR}/tests/driver/NetNamespace.cpp
  LIBS mainwindow_gui app)
if(TARGET mainwindow_net_gui_test)
  target_include_directories(mainwindow_net_gui_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/driver
    ${PROJECT_SOURCE_DIR}/tests/realmachine)
  add_dependencies(mainwindow_net_gui_test dz_module_emulator)
  # The namespace helper's process class shares its name with the widgets' one.
  target_compile_definitions(mainwindow_net_gui_test PRIVATE DZ_EMULATOR="$<TARGET_FILE:dz_module_emulator>"
    ChildProcess=EmulatorChildProcess)
endif()
