# The property and client windows open the communications window through the registry.
hlm_add_test(NAME tst_communications DB LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_communications.cpp
  LIBS hlm_contacts_internals hlm_property_internals hlm_letters_internals hlm_sales_internals hlm_propertyfixture)
