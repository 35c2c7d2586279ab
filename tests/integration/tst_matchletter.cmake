# The matching window's letter merged by the letters' resolver.
hlm_add_test(NAME tst_matchletter DB LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_matchletter.cpp
  LIBS hlm_applicants_internals hlm_letters_internals hlm_shellfixture)
target_include_directories(tst_matchletter PRIVATE ${PROJECT_SOURCE_DIR}/tests/applicants)
