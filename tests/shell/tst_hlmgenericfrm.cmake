hlm_add_test(NAME tst_hlmgenericfrm SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hlmgenericfrm.cpp LIBS hlm_shell)
