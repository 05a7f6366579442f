# The firmware update dialog and the connection warning, run under xvfb-run.
if(TARGET driver_gui)
  find_package(ZLIB REQUIRED)
  dz_gui_test(driver_gui_test LABELS driver
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DriverDialogsTest.cpp
    LIBS driver_gui widgets_gui ZLIB::ZLIB)
endif()
