hlm_add_test(NAME tst_salemilestones DB LABEL sales
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_salemilestones.cpp LIBS hlm_salesfixture)
