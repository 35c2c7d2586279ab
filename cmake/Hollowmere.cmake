# Project helpers for libraries and tests.

# hlm_add_test(NAME tst_x SOURCES a.cpp LIBS lib...  [DB])
# A test marked DB runs once per database engine: always on SQLite, and on
# PostgreSQL when the test run provides a server (HLM_TEST_PG_HOST).
function(hlm_add_test)
  cmake_parse_arguments(T "DB" "NAME;LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    get_filename_component(T_LABEL ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test hlm_testsupport ${T_LIBS})
  set(env "QT_QPA_PLATFORM=offscreen;QT_QPA_OFFSCREEN_NO_GLX=1;LC_ALL=C.UTF-8;TZ=Europe/London")
  if(T_DB)
    add_test(NAME ${T_NAME}_sqlite COMMAND ${T_NAME})
    set_tests_properties(${T_NAME}_sqlite PROPERTIES LABELS "${T_LABEL}"
      ENVIRONMENT "${env};HLM_TEST_ENGINE=sqlite")
    add_test(NAME ${T_NAME}_postgresql COMMAND ${T_NAME})
    set_tests_properties(${T_NAME}_postgresql PROPERTIES LABELS "${T_LABEL}"
      ENVIRONMENT "${env};HLM_TEST_ENGINE=postgresql")
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABEL}" ENVIRONMENT "${env}")
  endif()
endfunction()
