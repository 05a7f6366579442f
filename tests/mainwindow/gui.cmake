# The main window, run under xvfb-run; screenshots in build/screenshots.
dz_gui_test(mainwindow_gui_test LABELS mainwindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainFrameTest.cpp
  LIBS mainwindow_gui)
# With the tool-path view (OpenGL) and the simulation on a fake clock.
dz_gui_test(mainwindow_run_gui_test LABELS mainwindow gl
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainFrameRunTest.cpp ${PROJECT_SOURCE_DIR}/bench/interpreter/ProgramGenerators.cpp
  LIBS mainwindow_gui)
if(TARGET mainwindow_run_gui_test)
  # The large program of the interpreter benchmark.
  target_include_directories(mainwindow_run_gui_test PRIVATE ${PROJECT_SOURCE_DIR}/bench/interpreter)
  # Runs are compared with the headless runner's on its parameter folder.
  target_link_libraries(mainwindow_run_gui_test PRIVATE dz_tool_support)
  add_dependencies(mainwindow_run_gui_test ncsim)
  target_compile_definitions(mainwindow_run_gui_test PRIVATE
    DZ_NCSIM="$<TARGET_FILE:ncsim>"
    DZ_NCSIM_PARAMS="${PROJECT_SOURCE_DIR}/tests/motion/data/ncsim-params"
    DZ_PICTURES="${PROJECT_SOURCE_DIR}/tests/import/data/pictures")
endif()
# The menus' handlers with the table files in a private folder.
dz_gui_test(mainwindow_menu_gui_test LABELS mainwindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConfigMenuTest.cpp ${CMAKE_CURRENT_LIST_DIR}/HelpMenuTest.cpp
  LIBS mainwindow_gui)
# The file menu's handlers on the simulated machine (tool-path view: OpenGL).
dz_gui_test(mainwindow_file_menu_gui_test LABELS mainwindow gl
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FileMenuTest.cpp
  LIBS mainwindow_gui)
# Creating and editing programs, macros and trajectory settings from the main window.
dz_gui_test(mainwindow_edit_gui_test LABELS mainwindow gui
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FrameEditCommandsTest.cpp
  LIBS mainwindow_gui)
# Tooltips switched off and on from the GUI settings, read from GTK's widgets.
find_package(PkgConfig REQUIRED)
pkg_check_modules(DZ_TOOLTIP_GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
dz_gui_test(mainwindow_tooltip_gui_test LABELS mainwindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ToolTipSwitchTest.cpp
  LIBS mainwindow_gui PkgConfig::DZ_TOOLTIP_GTK3)
