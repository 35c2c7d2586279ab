hlm_add_test(NAME tst_filterwidgets LABEL platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_filterwidgets.cpp LIBS hlm_platform)
