# Project helpers for libraries and tests.

# Include folders. Every include names its path from the top ("shell/data/Settings.h").
# The shared layers (platform, schema, shell, update) and each subsystem's face (its
# api/ sub-folder) lie under one public folder that every library sees; the rest
# of a subsystem folder lies under a folder of its own that only its library and its
# tests see, so an include of another subsystem's internals does not compile.
set(HLM_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include)
set(HLM_PUBLIC_INCLUDES ${HLM_INCLUDE_ROOT}/public)
set(HLM_SUBSYSTEMS admin options property applicants letters sales contacts reports lettings)
file(REMOVE_RECURSE ${HLM_INCLUDE_ROOT})
file(MAKE_DIRECTORY ${HLM_PUBLIC_INCLUDES})
foreach(layer platform schema shell update)
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${layer} ${HLM_PUBLIC_INCLUDES}/${layer} SYMBOLIC)
endforeach()
foreach(folder ${HLM_SUBSYSTEMS})
  if(EXISTS ${PROJECT_SOURCE_DIR}/${folder}/api)
    file(MAKE_DIRECTORY ${HLM_PUBLIC_INCLUDES}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder}/api ${HLM_PUBLIC_INCLUDES}/${folder}/api SYMBOLIC)
  endif()
endforeach()

# hlm_private_folder(target folder): the subsystem folder's internals for its own
# library; its tests (and whatever is listed as still to mend in
# tests/layering/includes.py) reach them through <target>_internals.
function(hlm_private_folder target folder)
  set(own ${HLM_INCLUDE_ROOT}/own/${folder})
  file(MAKE_DIRECTORY ${own})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${own}/${folder} SYMBOLIC)
  target_include_directories(${target} PRIVATE ${own})
  add_library(${target}_internals INTERFACE)
  target_include_directories(${target}_internals INTERFACE ${own})
  target_link_libraries(${target}_internals INTERFACE ${target})
endfunction()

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
  # A test sees the internals of the folder it tests.
  if(TARGET hlm_${T_LABEL}_internals)
    target_link_libraries(${T_NAME} PRIVATE hlm_${T_LABEL}_internals)
  endif()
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
