# Hardware choice, list rows and PWM calibration arithmetic.
dz_test(io_hardware_test LABELS io
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HardwareApplyTest.cpp ${CMAKE_CURRENT_LIST_DIR}/IoListRowsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/PwmCalibrationTest.cpp
  LIBS io)
