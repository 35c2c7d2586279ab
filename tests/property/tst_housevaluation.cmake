hlm_add_test(NAME tst_housevaluation DB LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_housevaluation.cpp ${CMAKE_CURRENT_LIST_DIR}/FakeDiary.h
  LIBS hlm_property hlm_shellfixture)
