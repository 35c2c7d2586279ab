hlm_add_test(NAME tst_formats SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_formats.cpp LIBS hlm_platform)
