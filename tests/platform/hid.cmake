dz_test(platform_hid_test LABELS handwheel SOURCES HidReportDescriptorTest.cpp LIBS platform)
