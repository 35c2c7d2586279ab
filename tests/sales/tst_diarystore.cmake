hlm_add_test(NAME tst_diarystore DB LABEL sales
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_diarystore.cpp LIBS hlm_sales hlm_shellfixture)
