hlm_add_test(NAME tst_professionals DB LABEL contacts
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_professionals.cpp LIBS hlm_contacts hlm_shellfixture)
