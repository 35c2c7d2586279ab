hlm_add_test(NAME tst_houselist DB LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_houselist.cpp ${CMAKE_CURRENT_LIST_DIR}/PropertyWindowFixture.cpp
  LIBS hlm_property hlm_shellfixture)
