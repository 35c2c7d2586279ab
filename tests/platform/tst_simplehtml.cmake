hlm_add_test(NAME tst_simplehtml SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_simplehtml.cpp LIBS hlm_platform_marquee)
