hlm_add_test(NAME tst_galleryloadfrm DB LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_galleryloadfrm.cpp LIBS hlm_property hlm_shellfixture)
