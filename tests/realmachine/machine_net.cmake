# Needs root: the machine on the module emulator, in network namespaces of its own.
function(dz_machine_net_test name source)
  dz_test(${name} LABELS realmachine net
    SOURCES ${source} ${PROJECT_SOURCE_DIR}/tests/driver/NetNamespace.cpp ${PROJECT_SOURCE_DIR}/tests/driver/FaultRelay.cpp
    LIBS dz_realmachine_test_support app handwheel)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/driver)
  add_dependencies(${name} dz_module_emulator)
  target_compile_definitions(${name} PRIVATE DZ_EMULATOR="$<TARGET_FILE:dz_module_emulator>")
endfunction()

dz_machine_net_test(realmachine_machine_net_test RealMachineNetTest.cpp)
# Switches, probe, emergency stop, door and safety loops of the emulator's machine model.
dz_machine_net_test(realmachine_model_net_test MachineModelNetTest.cpp)
# A fixture program's path and timing, overrides and a lossy link.
dz_machine_net_test(realmachine_fixture_net_test FixtureRunNetTest.cpp)
# The network hand-set and the hand-wheel jog on the emulator's hand-set and controller.
dz_machine_net_test(realmachine_handset_net_test HandsetNetTest.cpp)
# A program's tool change, spindle and coolant records at the emulated controller.
dz_machine_net_test(realmachine_outputs_net_test OutputRecordsNetTest.cpp)
