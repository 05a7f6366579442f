dz_test(platform_hid_test LABELS handwheel SOURCES HidReportDescriptorTest.cpp LIBS platform)
dz_test(platform_library_test LABELS platform SOURCES SharedLibraryTest.cpp LIBS platform)
