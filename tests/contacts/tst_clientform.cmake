hlm_add_test(NAME tst_clientform DB LABEL contacts
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_clientform.cpp LIBS hlm_contacts hlm_shellfixture)
