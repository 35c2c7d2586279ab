hlm_add_test(NAME tst_todostore DB LABEL sales
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_todostore.cpp LIBS hlm_sales hlm_shellfixture)
