hlm_add_test(NAME tst_installsettings SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_installsettings.cpp LIBS hlm_platform_secrets)
