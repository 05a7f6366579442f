# The update offer of the Help menu against an update server on loopback.
dz_gui_test(mainwindow_update_gui_test LABELS mainwindow support
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UpdateMenuTest.cpp
  LIBS mainwindow_gui sodium)
if(TARGET mainwindow_update_gui_test)
  target_compile_definitions(mainwindow_update_gui_test PRIVATE
    DZ_UPDATE_SERVER="${PROJECT_SOURCE_DIR}/tests/support/update/data/update_server.py")
endif()
