# The typed table and column names (TableNames.h), the list of names with their
# quoting (TableNameList.h) and the settings code, written from the catalogue
# files at build time and again whenever one of them changes. Every library may
# use them, platform included (sql::ident learns the quoted names from the
# list), so this comes before the libraries.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB HLM_TABLE_FILES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/catalogue/*.tbl
  ${CMAKE_CURRENT_LIST_DIR}/delivered/*.tbl)
set(HLM_TABLE_NAMES_DIR ${CMAKE_BINARY_DIR}/generated)
# The settings code comes from the setting lines of these two (Settings.py):
# the members the program reads the settings rows into (SettingFields.h) and
# the options window's pages that edit them (SettingPages.inc).
set(HLM_SETTING_TABLE_FILES
  ${CMAKE_CURRENT_LIST_DIR}/catalogue/Admin.tbl
  ${CMAKE_CURRENT_LIST_DIR}/catalogue/SyncOptions.tbl)
set(HLM_GENERATED_HEADERS
  ${HLM_TABLE_NAMES_DIR}/TableNames.h ${HLM_TABLE_NAMES_DIR}/TableNameList.h
  ${HLM_TABLE_NAMES_DIR}/SettingFields.h ${HLM_TABLE_NAMES_DIR}/SettingPages.inc)
add_custom_command(
  OUTPUT ${HLM_GENERATED_HEADERS}
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/TableNames.py ${HLM_TABLE_NAMES_DIR} ${HLM_TABLE_FILES}
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/Settings.py ${HLM_TABLE_NAMES_DIR} ${HLM_SETTING_TABLE_FILES}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/TableNames.py ${CMAKE_CURRENT_LIST_DIR}/Settings.py ${HLM_TABLE_FILES}
  COMMENT "Writing the table and column names and the settings code from the catalogue"
  VERBATIM)
add_custom_target(hlm_table_names_gen DEPENDS ${HLM_GENERATED_HEADERS})
add_library(hlm_table_names INTERFACE)
target_include_directories(hlm_table_names INTERFACE ${HLM_TABLE_NAMES_DIR})
target_link_libraries(hlm_table_names INTERFACE Qt6::Core)
add_dependencies(hlm_table_names hlm_table_names_gen)
