# Remote support from the Support menu against a session server on loopback.
# The session captures the whole main window, OpenGL view included (label gl).
dz_gui_test(mainwindow_remote_support_gui_test LABELS mainwindow support gui gl
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RemoteSupportMenuTest.cpp
  LIBS mainwindow_gui)
if(TARGET mainwindow_remote_support_gui_test)
  target_compile_definitions(mainwindow_remote_support_gui_test PRIVATE
    DZ_SESSION_SERVER="${PROJECT_SOURCE_DIR}/tests/support/remote/data/session_server.py")
endif()
