# Viewings: the save rules of a viewing.
list(APPEND SALES_SOURCES
  viewings/ViewingRules.cpp
  viewings/ViewingRules.h
)
