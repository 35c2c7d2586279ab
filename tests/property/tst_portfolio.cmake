hlm_add_test(NAME tst_portfolio DB LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_portfolio.cpp LIBS hlm_reports hlm_property hlm_shellfixture)
