# "Add Viewing" of the matching windows opens the real viewings window of the match's applicant.
hlm_add_test(NAME tst_matchviewing DB LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_matchviewing.cpp
  LIBS hlm_applicants_internals hlm_sales_internals hlm_shellfixture)
target_include_directories(tst_matchviewing PRIVATE ${PROJECT_SOURCE_DIR}/tests/applicants)
