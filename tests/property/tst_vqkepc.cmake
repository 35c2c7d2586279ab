hlm_add_test(NAME tst_vqkepc LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_vqkepc.cpp LIBS hlm_property)
