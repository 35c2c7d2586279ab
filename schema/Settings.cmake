# The settings code (SettingFields.h, SettingPages.inc), written from the setting
# lines of the catalogue files at build time and again whenever one of them
# changes: the members the program reads a settings row into, and the pages of
# the options window that edit them. Comes with the typed table names.
set(HLM_SETTING_TABLE_FILES
  ${CMAKE_CURRENT_LIST_DIR}/catalogue/Admin.tbl
  ${CMAKE_CURRENT_LIST_DIR}/catalogue/SyncOptions.tbl)
add_custom_command(
  OUTPUT ${HLM_TABLE_NAMES_DIR}/SettingFields.h ${HLM_TABLE_NAMES_DIR}/SettingPages.inc
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/Settings.py ${HLM_TABLE_NAMES_DIR} ${HLM_SETTING_TABLE_FILES}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Settings.py ${HLM_SETTING_TABLE_FILES}
  COMMENT "Writing the settings code from the catalogue"
  VERBATIM)
add_custom_target(hlm_settings_gen DEPENDS ${HLM_TABLE_NAMES_DIR}/SettingFields.h ${HLM_TABLE_NAMES_DIR}/SettingPages.inc)
add_dependencies(hlm_table_names hlm_settings_gen)
