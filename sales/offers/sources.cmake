# Offers: the offer rules, the offers window and the offer reports with their layouts.
list(APPEND SALES_SOURCES
  offers/OfferFrm.cpp
  offers/OfferFrm.h
  offers/OfferFrmActions.cpp
  offers/OfferRules.cpp
  offers/OfferRules.h
  offers/RepOffers.cpp
  offers/RepOffers.h
)
qt_add_resources(SALES_SOURCES offers/offer_templates.qrc)
