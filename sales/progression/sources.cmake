# Sales progression: the sale status rules and the progression record.
list(APPEND SALES_SOURCES
  progression/SaleStatusRules.cpp
  progression/SaleStatusRules.h
)
list(APPEND SALES_SOURCES
  progression/SalePost.cpp
  progression/SalePost.h
)
list(APPEND SALES_SOURCES
  progression/PurchDetFrm.cpp
  progression/PurchDetFrm.h
  progression/PurchDetFrmActions.cpp
)
