hlm_add_test(NAME tst_messagedlg LABEL platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_messagedlg.cpp LIBS hlm_platform)
