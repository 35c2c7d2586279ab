# The matching of applicants and properties: the engine (plain functions over the
# database), the two options dialogs and the match results window.
list(APPEND APPLICANTS_SOURCES
  matching/ApplicantMatch.cpp
  matching/ApplicantMatch.h
  matching/ApplicantMatchFrm.cpp
  matching/ApplicantMatchFrm.h
  matching/AreaWords.cpp
  matching/AreaWords.h
  matching/HouseTypeFrm.cpp
  matching/HouseTypeFrm.h
  matching/MatchCriteria.h
  matching/MatchEngine.cpp
  matching/MatchEngine.h
  matching/MatchingDialog.cpp
  matching/MatchingDialog.h
  matching/MatchingModule.cpp
  matching/MatchingModule.h
  matching/MatchListTable.cpp
  matching/MatchListTable.h
  matching/MatchPrices.cpp
  matching/MatchPrices.h
  matching/MatchTables.cpp
  matching/MatchTables.h
  matching/ProspTypeFrm.cpp
  matching/ProspTypeFrm.h
)
