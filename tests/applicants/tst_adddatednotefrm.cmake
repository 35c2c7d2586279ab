hlm_add_test(NAME tst_adddatednotefrm DB LABEL applicants
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_adddatednotefrm.cpp LIBS hlm_applicants hlm_applicantfixture)
