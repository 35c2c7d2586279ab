hlm_add_test(NAME tst_offersfromproperty DB LABEL sales
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_offersfromproperty.cpp LIBS hlm_salesfixture hlm_property)
