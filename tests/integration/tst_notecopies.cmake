hlm_add_test(NAME tst_notecopies DB LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_notecopies.cpp
  LIBS hlm_applicants_internals hlm_property_internals hlm_applicantfixture)
