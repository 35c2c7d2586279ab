hlm_add_test(NAME tst_throwhook SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_throwhook.cpp LIBS hlm_platform)
