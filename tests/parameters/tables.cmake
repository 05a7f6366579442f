# Machine kinds, axis parameters and mapping, work offsets, tool table, GUI
# record and maintenance timer.
dz_test(parameters_machinekinds_test LABELS parameters
  SOURCES MachineKindsTest.cpp
  LIBS parameters)
dz_test(parameters_axis_test LABELS parameters
  SOURCES AxisMappingTest.cpp AxisParametersTest.cpp
  LIBS parameters)
dz_test(parameters_tooltable_test LABELS parameters
  SOURCES ToolTableTest.cpp
  LIBS parameters)
dz_test(parameters_guiparameters_test LABELS parameters
  SOURCES GuiParametersTest.cpp
  LIBS parameters)
dz_test(parameters_machinetimer_test LABELS parameters
  SOURCES MachineTimerTest.cpp
  LIBS parameters)
dz_test(parameters_offsetnodes_test LABELS parameters
  SOURCES WorkOffsetNodesTest.cpp
  LIBS coordinates parameters)
dz_test(parameters_archive_test LABELS parameters
  SOURCES ParameterArchiveTest.cpp
  LIBS parameters)
dz_test(parameters_firststart_test LABELS parameters
  SOURCES FirstStartTest.cpp
  LIBS parameters)
dz_test(parameters_sectionboxes_test LABELS parameters
  SOURCES SectionBoxesTest.cpp
  LIBS parameters)
