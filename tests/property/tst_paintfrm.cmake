hlm_add_test(NAME tst_paintfrm LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_paintfrm.cpp LIBS hlm_property)
