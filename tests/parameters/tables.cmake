# Machine kinds, axis parameters and mapping, work offsets, tool table, GUI
# record and maintenance timer.
dz_test(parameters_machinekinds_test LABELS parameters
  SOURCES MachineKindsTest.cpp
  LIBS parameters)
dz_test(parameters_axis_test LABELS parameters
  SOURCES AxisMappingTest.cpp AxisParametersTest.cpp
  LIBS parameters)
