hlm_add_test(NAME tst_houselookup DB LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_houselookup.cpp ${CMAKE_CURRENT_LIST_DIR}/PropertyWindowFixture.cpp
  LIBS hlm_property hlm_shellfixture)
