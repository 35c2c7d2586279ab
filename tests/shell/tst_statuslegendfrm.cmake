hlm_add_test(NAME tst_statuslegendfrm SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_statuslegendfrm.cpp LIBS hlm_shell)
