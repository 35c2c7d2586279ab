hlm_add_test(NAME tst_applicantcallers DB LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_applicantcallers.cpp
  LIBS hlm_property_internals hlm_applicants_internals hlm_propertyfixture hlm_applicantfixture)
