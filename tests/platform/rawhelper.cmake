dz_test(platform_raw_helper_test LABELS platform SOURCES RawSocketHelperTest.cpp LIBS platform)
