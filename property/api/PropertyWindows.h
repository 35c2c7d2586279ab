#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace hlm {

// What the property window hands the windows it opens for the focused property.
// Lists of records are lists of GUIDs: the window that receives them binds them
// as values, never as SQL text. Each module reads only the fields its comment
// below names; the rest keep their defaults.
struct PropertyHandOver {
    QWidget* houseForm = nullptr; // the property window that opens the module
    QString houseGUID;            // the property
    QString clientGUID;           // the vendor client, or the client the module is about
    QString prospGUID;            // an applicant (the purchaser), empty for none
    QString customerGUID;         // the letter history's customer (the vendor row's property)
    QString caption;              // the window's caption
    QString houseAddress;         // the property's address (the event history's print header)
    bool isSale = false;          // a sale, not a letting
    bool archived = false;        // read-only archive mode
    QStringList recipients;       // who a letter goes to: client GUIDs ("Vendor"), applicant GUIDs ("Applicant")
    QString recipientsCaption;    // the word naming the recipients ("Vendor", "Applicant")
    QString focusProspGUID;       // offers: the applicant whose row gets the focus
};

namespace modules {
inline const QString Properties = QStringLiteral("Properties");               // THouseDetailsForm
inline const QString Portfolio = QStringLiteral("Portfolio");                 // TPortfolioForm
inline const QString Carousel = QStringLiteral("Carousel");                   // TCarouselForm (modal)
inline const QString PortalListings = QStringLiteral("PortalListings");       // the portal listings overview
inline const QString AdvertLog = QStringLiteral("AdvertLog");               // TAdvertsEntryForm (modal): houseGUID, caption
inline const QString HouseAdvertising = QStringLiteral("HouseAdvertising"); // THouseAdvertisingForm: houseForm, houseGUID, clientGUID, archived, caption
inline const QString HouseParticulars = QStringLiteral("HouseParticulars"); // THouseParticularsForm: as the advertising
} // namespace modules

// Makes the property window the Properties module of the main window (the
// Properties and Archived Properties actions).
void RegisterPropertyWindows();
// Registers the shop-window display with the main window's module list.
void RegisterCarouselWindow();

} // namespace hlm
