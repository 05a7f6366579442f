# The user manual shipped with the program, for the Help menu's cases.
if(TARGET mainwindow_menu_gui_test)
  target_compile_definitions(mainwindow_menu_gui_test PRIVATE
    DZ_SHIPPED_MANUAL="${PROJECT_SOURCE_DIR}/data/manual/index.html")
endif()
