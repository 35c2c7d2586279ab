hlm_add_test(NAME tst_housecommands DB LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_housecommands.cpp ${CMAKE_CURRENT_LIST_DIR}/HouseWindowFixture.cpp
          ${CMAKE_CURRENT_LIST_DIR}/HouseWindowFixture.h
  LIBS hlm_property hlm_shellfixture)
