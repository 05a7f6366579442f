dz_test(foundation_utilities_test LABELS foundation
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/NumberTextTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FoldersTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LogClientTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EncryptionsTest.cpp
  LIBS foundation)
