# Needs root: runs rmrun against the module emulator in network namespaces of its own.
if(TARGET realmachine AND EXISTS ${PROJECT_SOURCE_DIR}/tools/rmrun)
  dz_test(realmachine_rmrun_net_test LABELS realmachine net
    SOURCES RmrunNetTest.cpp ${PROJECT_SOURCE_DIR}/tests/driver/NetNamespace.cpp ${PROJECT_SOURCE_DIR}/tests/driver/FaultRelay.cpp
    LIBS driver io)
  target_include_directories(realmachine_rmrun_net_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/driver)
  add_dependencies(realmachine_rmrun_net_test dz_module_emulator rmrun dodizor2-netraw)
  target_compile_definitions(realmachine_rmrun_net_test PRIVATE
    DZ_EMULATOR="$<TARGET_FILE:dz_module_emulator>" DZ_RMRUN="$<TARGET_FILE:rmrun>"
    DZ_NETRAW_HELPER="$<TARGET_FILE:dodizor2-netraw>"
    DZ_NCSIM_PARAMS="${PROJECT_SOURCE_DIR}/tests/motion/data/ncsim-params"
    DZ_SHIPPED_MACROS="${PROJECT_SOURCE_DIR}/data/macros")
endif()
