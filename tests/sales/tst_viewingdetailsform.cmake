hlm_add_test(NAME tst_viewingdetailsform DB LABEL sales
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_viewingdetailsform.cpp LIBS hlm_salesfixture)
