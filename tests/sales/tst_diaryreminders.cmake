hlm_add_test(NAME tst_diaryreminders DB LABEL sales
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_diaryreminders.cpp LIBS hlm_sales hlm_shellfixture)
