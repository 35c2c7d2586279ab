# The sales progression opened from the property window: a sale agreed there shows
# in the property window and in the diary.
hlm_add_test(NAME tst_salesfromproperty DB LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_salesfromproperty.cpp LIBS hlm_salesfixture hlm_property_internals)
