hlm_add_test(NAME tst_addapplicants DB LABEL applicants
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_addapplicants.cpp LIBS hlm_applicants hlm_applicantfixture)
