hlm_add_test(NAME tst_crashreporter SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_crashreporter.cpp LIBS hlm_platform_secrets hlm_throwhook)
# Function names in the stacks of error reports come from the dynamic symbol table.
set_target_properties(tst_crashreporter PROPERTIES ENABLE_EXPORTS ON)
