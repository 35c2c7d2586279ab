# Project helpers for libraries and tests.

# hlm_add_test(NAME tst_x SOURCES a.cpp LIBS lib...  [DB])
# A test marked DB runs once per database engine. The PostgreSQL run needs a
# server (HLM_TEST_PG_HOST); without one, and with PostgreSQL not asked for
# (HLM_TEST_PG_REQUIRED, CI), the program prints the skip line of TestDb.h and
# CTest shows the test as skipped. Asked for, a missing server fails it.
function(hlm_add_test)
  cmake_parse_arguments(T "DB" "NAME;LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    get_filename_component(T_LABEL ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test hlm_testsupport ${T_LIBS})
  # The user's folders (settings, cache, data, and the runtime folder Qt
  # otherwise makes in the temporary folder) lie in the build tree: tests leave
  # nothing in the temporary folder and never touch the developer's own
  # settings or the locks of a program they are running.
  # Qt makes the runtime folder with its own mode, but not its parents.
  set(home "${CMAKE_BINARY_DIR}/test-home")
  set(env "QT_QPA_PLATFORM=offscreen;QT_QPA_OFFSCREEN_NO_GLX=1;LC_ALL=C.UTF-8;TZ=Europe/London")
  list(APPEND env "XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/test-runtime" "XDG_CONFIG_HOME=${home}/config"
    "XDG_CACHE_HOME=${home}/cache" "XDG_DATA_HOME=${home}/data")
  if(T_DB)
    add_test(NAME ${T_NAME}_sqlite COMMAND ${T_NAME})
    set_tests_properties(${T_NAME}_sqlite PROPERTIES LABELS "${T_LABEL}"
      ENVIRONMENT "${env};HLM_TEST_ENGINE=sqlite")
    add_test(NAME ${T_NAME}_postgresql COMMAND ${T_NAME})
    set_tests_properties(${T_NAME}_postgresql PROPERTIES LABELS "${T_LABEL}"
      ENVIRONMENT "${env};HLM_TEST_ENGINE=postgresql"
      SKIP_REGULAR_EXPRESSION "HLM-SKIP: PostgreSQL tests not run")
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABEL}" ENVIRONMENT "${env}")
  endif()
endfunction()
