#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace hlm {

// The modal list from which the user picks applicants for another record (an
// offer, say). Gives the chosen applicants' GUIDs after OK (the first is the
// choice); nothing otherwise.
struct TApplicantLookupRequest {
    using Result = std::optional<QStringList>;

    QWidget* owner = nullptr;
    QStringList ignore;       // applicant GUIDs left out
    bool withArchived = false; // archived applicants listed too
    QList<int> saleTypes;     // only applicants of these sale types; empty for all
};

} // namespace hlm
