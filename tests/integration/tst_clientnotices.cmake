# A client saved in the client window reaches an open property window and look-up.
hlm_add_test(NAME tst_clientnotices DB LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_clientnotices.cpp LIBS hlm_contacts_internals hlm_propertyfixture)
