#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace hlm {

// The modal list from which the user picks an existing client. Gives the chosen
// clients' GUIDs after OK (the first is the choice); nothing otherwise.
struct TClientLookupRequest {
    using Result = std::optional<QStringList>;

    QWidget* owner = nullptr;
    QStringList ignore;  // client GUIDs left out
    QStringList include; // only these clients; empty for all
    int category = 0;    // the category listed (0 ordinary clients and landlords)
    QString surname;     // the upper-case surname to match; empty for none
};

} // namespace hlm
