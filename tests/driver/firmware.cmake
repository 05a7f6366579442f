# Firmware files, key block and the block transfer; the tests build their images with zlib's CRC.
find_package(ZLIB REQUIRED)
dz_test(driver_firmware_test LABELS driver
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FirmwareUpdateTest.cpp
  LIBS driver ZLIB::ZLIB)
