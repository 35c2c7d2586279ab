hlm_add_test(NAME tst_readerexit LABEL platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_readerexit.cpp LIBS hlm_platform)
