hlm_add_test(NAME tst_adminlists DB LABEL admin
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_adminlists.cpp LIBS hlm_admin hlm_shellfixture)
