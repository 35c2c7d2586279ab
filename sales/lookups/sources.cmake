# Look-ups across the sales: the solicitors instructed, the caller of an
# e-mail address.
list(APPEND SALES_SOURCES
  lookups/CallerFrm.cpp
  lookups/CallerFrm.h
  lookups/LookupModules.cpp
  lookups/LookupModules.h
  lookups/LookupRules.cpp
  lookups/LookupRules.h
  lookups/SolicitorsInstructedFrm.cpp
  lookups/SolicitorsInstructedFrm.h
)
