hlm_add_test(NAME tst_report SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_report.cpp LIBS hlm_platform_grid)
