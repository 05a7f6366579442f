# Foundation runtime: value types, logging, clocks, threads and timers.
dz_test(foundation_valuetypes_test LABELS foundation
  SOURCES ValueTypesTest.cpp
  LIBS foundation)
dz_test(foundation_logging_test LABELS foundation
  SOURCES LoggingTest.cpp
  LIBS foundation)
dz_test(foundation_clock_test LABELS foundation
  SOURCES ClockTest.cpp
  LIBS foundation)
dz_test(foundation_timers_test LABELS foundation
  SOURCES TimersTest.cpp
  LIBS foundation)
dz_test(foundation_lists_test LABELS foundation
  SOURCES ListsTest.cpp
  LIBS foundation)
dz_test(foundation_worker_test LABELS foundation
  SOURCES WorkerTest.cpp
  LIBS foundation)
dz_test(foundation_messages_test LABELS foundation
  SOURCES MessagesTest.cpp
  LIBS foundation)
dz_test(foundation_mathutils_test LABELS foundation
  SOURCES MathUtilsTest.cpp
  LIBS foundation)
dz_test(foundation_uimessages_test LABELS foundation
  SOURCES UiMessageQueueTest.cpp
  LIBS foundation)
