hlm_add_test(NAME tst_ribbon SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ribbon.cpp LIBS hlm_platform)
