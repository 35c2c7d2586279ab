hlm_add_test(NAME tst_clientrules DB LABEL contacts
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_clientrules.cpp LIBS hlm_contacts hlm_shellfixture)
