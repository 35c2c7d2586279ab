# The sales chain: the chain rules, the chain window with its milestones page
# and the chain report with its layout.
list(APPEND SALES_SOURCES
  chain/Chain2.cpp
  chain/Chain2.h
  chain/Chain2Actions.cpp
  chain/ChainMilestonesFrm.cpp
  chain/ChainMilestonesFrm.h
  chain/ChainRules.cpp
  chain/ChainRules.h
  chain/RepChainFrm.cpp
  chain/RepChainFrm.h
)
qt_add_resources(SALES_SOURCES chain/chain_templates.qrc)
