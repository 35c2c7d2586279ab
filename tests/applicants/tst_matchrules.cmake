hlm_add_test(NAME tst_matchrules LABEL applicants
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_matchrules.cpp LIBS hlm_applicants_internals)
