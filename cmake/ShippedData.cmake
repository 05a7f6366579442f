# The content shipped with the program: predefined parameter sets, sample
# programs and the user manual. The program finds them in its home folder:
# the build tree when it runs from there, <prefix>/share/dodizor2 installed.
file(GLOB_RECURSE DZ_SHIPPED_FILES CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/data
     ${PROJECT_SOURCE_DIR}/data/defaults/*
     ${PROJECT_SOURCE_DIR}/data/samples/*
     ${PROJECT_SOURCE_DIR}/data/manual/*)
foreach(file IN LISTS DZ_SHIPPED_FILES)
  configure_file(${PROJECT_SOURCE_DIR}/data/${file} ${PROJECT_BINARY_DIR}/${file} COPYONLY)
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/defaults ${PROJECT_SOURCE_DIR}/data/samples
                  ${PROJECT_SOURCE_DIR}/data/manual
        DESTINATION ${DZ_HOME_DESTINATION})
