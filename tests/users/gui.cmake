# The user dialogs, run under xvfb-run; screenshots in build/screenshots.
dz_gui_test(users_gui_test LABELS users
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UserDialogsTest.cpp
  LIBS users_gui widgets_gui)
