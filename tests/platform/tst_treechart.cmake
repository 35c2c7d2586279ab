hlm_add_test(NAME tst_treechart SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_treechart.cpp LIBS hlm_platform)
