hlm_add_test(NAME tst_diaryform DB LABEL sales
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_diaryform.cpp LIBS hlm_sales hlm_shellfixture)
