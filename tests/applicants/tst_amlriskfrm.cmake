hlm_add_test(NAME tst_amlriskfrm DB LABEL applicants
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_amlriskfrm.cpp LIBS hlm_applicants hlm_applicantfixture)
