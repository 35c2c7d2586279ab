# Viewings: the save rules of a viewing.
list(APPEND SALES_SOURCES
  viewings/ViewingRules.cpp
  viewings/ViewingRules.h
)
# The viewings window and what its openers hand it.
list(APPEND SALES_SOURCES
  viewings/ViewingDetailsFrm.cpp
  viewings/ViewingDetailsFrm.h
  viewings/ViewingsHandOver.cpp
  viewings/ViewingsHandOver.h
)
