# The offers window opened from the property window: an offer accepted moves the property.
hlm_add_test(NAME tst_offersfromproperty DB LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_offersfromproperty.cpp LIBS hlm_salesfixture hlm_property)
