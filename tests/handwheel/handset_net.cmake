# Needs root: makes its own network namespaces and runs the module emulator there.
dz_test(handwheel_net_test LABELS handwheel net
  SOURCES HandWheelNetTest.cpp ${PROJECT_SOURCE_DIR}/tests/driver/NetNamespace.cpp ${PROJECT_SOURCE_DIR}/tests/driver/FaultRelay.cpp
  LIBS handwheel driver dz_realmachine_test_support app)
target_include_directories(handwheel_net_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/driver
  ${PROJECT_SOURCE_DIR}/tests/realmachine)
add_dependencies(handwheel_net_test dz_module_emulator)
target_compile_definitions(handwheel_net_test PRIVATE DZ_EMULATOR="$<TARGET_FILE:dz_module_emulator>")
