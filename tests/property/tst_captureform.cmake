hlm_add_test(NAME tst_captureform DB LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_captureform.cpp LIBS hlm_property hlm_shellfixture)
