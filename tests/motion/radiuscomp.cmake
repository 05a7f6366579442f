dz_test(motion_radiuscomp_test LABELS motion
  SOURCES RadiusCompTest.cpp
  LIBS app)

# The compensated contour through the headless program runner.
if(TARGET motion)
  dz_test(motion_radiuscomp_ncsim_test LABELS motion
    SOURCES RadiusCompNcsimTest.cpp
    LIBS foundation)
  add_dependencies(motion_radiuscomp_ncsim_test ncsim)
  target_compile_definitions(motion_radiuscomp_ncsim_test PRIVATE
    DZ_NCSIM="$<TARGET_FILE:ncsim>")
endif()
