hlm_add_test(NAME tst_applicantrules DB LABEL applicants
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_applicantrules.cpp LIBS hlm_applicants hlm_applicantfixture)
