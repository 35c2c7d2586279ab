hlm_add_test(NAME tst_rbprvdlg DB LABEL reports
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_rbprvdlg.cpp LIBS hlm_reports hlm_shellfixture)
