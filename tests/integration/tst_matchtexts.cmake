# The matching window's texts sent through the letters' text-message window
# to a loopback gateway, and filed in the letter history.
hlm_add_test(NAME tst_matchtexts DB LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_matchtexts.cpp
  LIBS hlm_applicants_internals hlm_letters_internals hlm_shellfixture)
target_include_directories(tst_matchtexts PRIVATE ${PROJECT_SOURCE_DIR}/tests/applicants)
target_compile_definitions(tst_matchtexts PRIVATE HLM_TEST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/../fixtures")
