# Stop, resume and run from a line with the shipped macro files, on the
# simulated machine (the tool-path view: OpenGL).
dz_gui_test(mainwindow_stopresume_gui_test LABELS mainwindow gl
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StopResumeTest.cpp
  LIBS mainwindow_gui)
if(TARGET mainwindow_stopresume_gui_test)
  target_compile_definitions(mainwindow_stopresume_gui_test PRIVATE
    DZ_SHIPPED_MACROS="${PROJECT_SOURCE_DIR}/data/macros"
    DZ_RUNFROM_PROGRAMS="${CMAKE_CURRENT_LIST_DIR}/data/runfrom")
endif()
