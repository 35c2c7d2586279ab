hlm_add_test(NAME tst_changehub DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_changehub.cpp LIBS hlm_shellfixture)
