hlm_add_test(NAME tst_adminrules DB LABEL admin
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_adminrules.cpp LIBS hlm_admin hlm_shellfixture)
