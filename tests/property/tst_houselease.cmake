hlm_add_test(NAME tst_houselease DB LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_houselease.cpp LIBS hlm_property hlm_shellfixture)
