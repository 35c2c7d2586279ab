hlm_add_test(NAME tst_updatekill DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_updatekill.cpp LIBS hlm_update hlm_olderdatabase)
target_compile_definitions(tst_updatekill PRIVATE HLM_UPDATE_BINARY="$<TARGET_FILE:Update>")
add_dependencies(tst_updatekill Update)
