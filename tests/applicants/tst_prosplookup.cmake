hlm_add_test(NAME tst_prosplookup DB LABEL applicants
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_prosplookup.cpp LIBS hlm_applicants_internals hlm_applicantfixture)
