hlm_add_test(NAME tst_housevendors DB LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_housevendors.cpp LIBS hlm_contacts_internals hlm_property_internals hlm_shellfixture)
