# The money-laundering risk assessment of an applicant or a vendor.
list(APPEND APPLICANTS_SOURCES
  aml/AMLRiskFrm.cpp
  aml/AMLRiskFrm.h
  aml/AMLRiskRules.cpp
  aml/AMLRiskRules.h
)
