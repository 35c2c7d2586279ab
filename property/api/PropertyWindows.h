#pragma once

#include "platform/core/WindowRequest.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace hlm {

// The windows of the property subsystem that the main window and the other
// subsystems open. Each opening gives the window made, not yet shown: a tabbed
// document or, where said, modal (a QDialog).

// The property record window (THouseDetailsForm).
struct TPropertyWindowRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QString houseGUID;     // the property to show first; empty for none
    bool archived = false; // archive mode
    // A client registered as the vendor of a new property, which the window
    // starts on; empty: opens on houseGUID as usual.
    QString clientGUIDToInsert;
};

// An applicant's search in the portfolio: its price range in whole pounds,
// rooms, the ticks of the property types (entry i for type value i) and the
// market; the list header names the applicant.
struct TPortfolioSearch {
    QString header;
    qint64 minPrice = 0;
    qint64 maxPrice = 0;
    int numBeds = 0;
    int numBaths = 0;
    int numRecept = 0;
    int numGarage = 0;
    QList<bool> propClass;
    bool isSale = true;
};

// The portfolio (TPortfolioForm).
struct TPortfolioRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QString houseGUID; // the property to show first; empty for none
    std::optional<TPortfolioSearch> search; // an applicant's search instead
};

// The shop-window display (TCarouselForm, modal).
using TCarouselRequest = TOwnedWindowRequest<struct TCarouselTag>;

// The portal listings overview (TPropertyPortalsForm); none when there is
// nothing to show (the user is told).
using TPortalListingsRequest = TOwnedWindowRequest<struct TPortalListingsTag>;

// The advert log of a property (TAdvertsEntryForm, modal over houseForm).
struct TAdvertLogRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QWidget* houseForm = nullptr; // the property window that opens it
    QString houseGUID;
    QString caption; // empty keeps the window's own
};

// The advertising (THouseAdvertisingForm) and the particulars
// (THouseParticularsForm) of a property; Tag tells them apart.
template <class Tag>
struct THouseMarketingRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QWidget* houseForm = nullptr; // the property window that opens it
    QString houseGUID;
    QString clientGUID; // the vendor client
    bool archived = false;
    QString caption;
};
using THouseAdvertisingRequest = THouseMarketingRequest<struct THouseAdvertisingTag>;
using THouseParticularsRequest = THouseMarketingRequest<struct THouseParticularsTag>;

// The property look-up ("Property List", modal) for choosing properties for
// another record: the properties not archived whose sale status is one of
// statuses (empty: any), by address, several at once. Gives the chosen
// properties' GUIDs in the order chosen; none when cancelled.
struct TPropertyPickRequest {
    using Result = QStringList;
    QWidget* owner = nullptr;
    QList<int> statuses;
    // Only the properties whose reference begins with this branch mnemonic;
    // empty: every branch's.
    QString branchMnem;
    QString caption; // empty: "Property List"
};

// The property map (TGoogleMapsForm) opened by another window: a marker for
// each property, the first the main one, and the applicant's home when given.
struct TPropertyMapRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QWidget* callerForm = nullptr; // the window that opens it
    QStringList houseGUIDs;
    QString applicantGUID;
};

// Adds the property window (the Properties and Archived Properties actions),
// the portfolio, the portal listings, the advertising windows, the property
// look-up and the map to the module registry.
void RegisterPropertyWindows();
// Adds the shop-window display.
void RegisterCarouselWindow();

} // namespace hlm
