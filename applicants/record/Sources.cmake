# The applicant record window, its list, requirements and checks.
list(APPEND APPLICANTS_SOURCES
  record/ApplicantList.cpp
  record/ApplicantList.h
  record/ApplicantRules.cpp
  record/ApplicantRules.h
  record/EventHistory.cpp
  record/EventHistory.h
  record/EventHistoryFrm.cpp
  record/EventHistoryFrm.h
  record/ProspLookup.cpp
  record/ProspLookup.h
  record/ProspLookupFrm.cpp
  record/ProspLookupFrm.h
  record/ProspectCommands.cpp
  record/ProspectCommands.h
  record/ProspectDet.cpp
  record/ProspectDet.h
  record/ProspectDetCriteria.cpp
  record/ProspectDetFilter.cpp
  record/ProspectDetHelpers.h
  record/ProspectDetLinks.cpp
  record/ProspectDetList.cpp
  record/ProspectDetMatch.cpp
  record/ProspectDetPages.cpp
  record/ProspectDetRecord.cpp
)
