hlm_add_test(NAME tst_refnumbers DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_refnumbers.cpp LIBS hlm_shellfixture)
