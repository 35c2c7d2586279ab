hlm_add_test(NAME tst_spellchecker SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_spellchecker.cpp LIBS hlm_platform_spelling)
