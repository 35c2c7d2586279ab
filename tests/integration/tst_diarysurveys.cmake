# A survey booked in the surveys window, moved in the diary: the survey and the
# window's day agenda follow.
hlm_add_test(NAME tst_diarysurveys DB LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_diarysurveys.cpp LIBS hlm_sales_internals hlm_property_internals hlm_shellfixture)
