# Needs root and a display: the main window on the module emulator.
dz_gui_test(mainwindow_net_gui_test LABELS mainwindow net
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainFrameNetTest.cpp
  LIBS mainwindow_gui app)
dz_use_module_emulator(mainwindow_net_gui_test)
if(TARGET mainwindow_net_gui_test)
  # The link of one case runs as an ordinary user through the raw-network helper.
  add_dependencies(mainwindow_net_gui_test dodizor2-netraw)
  target_compile_definitions(mainwindow_net_gui_test PRIVATE DZ_NETRAW_HELPER="$<TARGET_FILE:dodizor2-netraw>")
  target_compile_definitions(mainwindow_net_gui_test PRIVATE DZ_SHIPPED_MACROS="${PROJECT_SOURCE_DIR}/data/macros"
    DZ_RUNFROM_PROGRAMS="${CMAKE_CURRENT_LIST_DIR}/data/runfrom")
endif()
