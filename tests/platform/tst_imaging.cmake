hlm_add_test(NAME tst_imaging SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_imaging.cpp LIBS hlm_platform_imaging)
