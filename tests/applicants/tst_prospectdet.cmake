hlm_add_test(NAME tst_prospectdet DB LABEL applicants
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_prospectdet.cpp LIBS hlm_applicants hlm_applicantfixture)
