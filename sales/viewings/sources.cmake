# Viewings: the save rules of a viewing.
list(APPEND SALES_SOURCES
  viewings/ViewingRules.cpp
  viewings/ViewingRules.h
)
# The viewings window and what its openers hand it.
list(APPEND SALES_SOURCES
  viewings/ViewingDetailsFrm.cpp
  viewings/ViewingDetailsFrm.h
  viewings/ViewingDetailsParties.cpp
  viewings/ViewingsHandOver.cpp
  viewings/ViewingsHandOver.h
)
# The date selector and the day's agenda, over the shared diary.
list(APPEND SALES_SOURCES
  viewings/DiaryPeriodItems.cpp
  viewings/DiaryPeriodItems.h
  viewings/HLMDummyFrm.cpp
  viewings/HLMDummyFrm.h
)
# The viewing report and the legend of the status colours.
list(APPEND SALES_SOURCES
  viewings/ReportParts.cpp
  viewings/ReportParts.h
  viewings/RepViewings.cpp
  viewings/RepViewings.h
  viewings/ViewingLegendFrm.cpp
  viewings/ViewingLegendFrm.h
)
# The lists of viewings: the viewing book with its report, the automatic
# e-mail errors.
list(APPEND SALES_SOURCES
  viewings/AVErrorsFrm.cpp
  viewings/AVErrorsFrm.h
  viewings/RepViewingBookFrm.cpp
  viewings/RepViewingBookFrm.h
  viewings/ViewingBookFrm.cpp
  viewings/ViewingBookFrm.h
  viewings/ViewingListRules.cpp
  viewings/ViewingListRules.h
)
