hlm_add_test(NAME tst_filtercriteria DB LABEL platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_filtercriteria.cpp LIBS hlm_platform)
