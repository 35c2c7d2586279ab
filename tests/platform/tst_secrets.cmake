hlm_add_test(NAME tst_secrets SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_secrets.cpp LIBS hlm_platform_secrets)
