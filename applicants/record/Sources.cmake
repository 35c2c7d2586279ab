# The applicant record window, its list, requirements and checks.
list(APPEND APPLICANTS_SOURCES
  record/ApplicantList.cpp
  record/ApplicantList.h
  record/ApplicantRules.cpp
  record/ApplicantRules.h
  record/ProspectDet.cpp
  record/ProspectDet.h
  record/ProspectDetCriteria.cpp
  record/ProspectDetHelpers.h
  record/ProspectDetLinks.cpp
  record/ProspectDetList.cpp
  record/ProspectDetMatch.cpp
  record/ProspectDetPages.cpp
  record/ProspectDetRecord.cpp
)
