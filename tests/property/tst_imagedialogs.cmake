hlm_add_test(NAME tst_imagedialogs LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_imagedialogs.cpp LIBS hlm_property)
