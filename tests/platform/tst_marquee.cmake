hlm_add_test(NAME tst_marquee SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_marquee.cpp LIBS hlm_platform_marquee)
