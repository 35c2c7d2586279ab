hlm_add_test(NAME tst_dataset DB LABEL platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dataset.cpp LIBS hlm_platform)
