hlm_add_test(NAME tst_housearchive DB LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_housearchive.cpp ${CMAKE_CURRENT_LIST_DIR}/PropertyWindowFixture.cpp
  LIBS hlm_property hlm_shellfixture)
