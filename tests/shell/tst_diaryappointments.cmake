hlm_add_test(NAME tst_diaryappointments DB LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_diaryappointments.cpp LIBS hlm_shellfixture hlm_shell)
