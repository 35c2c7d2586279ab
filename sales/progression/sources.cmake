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
list(APPEND SALES_SOURCES
  progression/SaleMilestones.cpp
  progression/SaleMilestones.h
)
# The memorandum of sale and its layout.
list(APPEND SALES_SOURCES
  progression/RepContractFrm.cpp
  progression/RepContractFrm.h
)
qt_add_resources(SALES_SOURCES progression/progression_templates.qrc)
