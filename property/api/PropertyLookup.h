#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace hlm {

// The modal property list from which the user picks properties for another
// record (an offer, a viewing). Gives the chosen properties' GUIDs after OK
// (the first is the choice); nothing otherwise.
struct TPropertyLookupRequest {
    using Result = std::optional<QStringList>;

    QWidget* owner = nullptr;
    bool withArchived = false;
    QList<int> saleStatuses; // only these sale statuses; empty for all
    bool sales = true;       // sale type 1; otherwise the lettings (above 1)
    QStringList ignore;      // property GUIDs left out
    bool anySaleType = false; // sales and lettings alike (sales is not looked at)
    // Only these properties, of either market; not given: every property.
    std::optional<QStringList> include;
    QString caption; // the window's caption; empty keeps "Property List"
};

} // namespace hlm
