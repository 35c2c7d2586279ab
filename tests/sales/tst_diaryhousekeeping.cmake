hlm_add_test(NAME tst_diaryhousekeeping DB LABEL sales
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_diaryhousekeeping.cpp LIBS hlm_sales hlm_shellfixture)
