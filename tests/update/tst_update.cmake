hlm_add_test(NAME tst_update DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_update.cpp LIBS hlm_update hlm_shell)
target_compile_definitions(tst_update PRIVATE HLM_UPDATE_BINARY="$<TARGET_FILE:Update>")
add_dependencies(tst_update Update)
