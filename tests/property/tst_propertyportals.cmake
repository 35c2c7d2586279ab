hlm_add_test(NAME tst_propertyportals DB LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_propertyportals.cpp ${CMAKE_CURRENT_LIST_DIR}/PropertyWindowFixture.cpp
  LIBS hlm_property hlm_shellfixture)
