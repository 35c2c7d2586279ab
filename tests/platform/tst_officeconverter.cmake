hlm_add_test(NAME tst_officeconverter SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_officeconverter.cpp LIBS hlm_platform)
