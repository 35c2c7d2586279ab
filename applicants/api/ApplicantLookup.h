#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace hlm {

// The modal list ("Applicant Look-up") from which the user picks applicants for
// another record (an offer, a viewing, a dated-note copy, a match). Gives the
// chosen applicants' GUIDs after "Select" (the first is the choice); nothing
// when the user closes the list. Lists are GUIDs (bare or braced, any case);
// empty entries and entries that are no GUID are skipped. Every list reaches
// the database as bound values, whatever its length.
struct TApplicantLookupRequest {
    using Result = std::optional<QStringList>;

    QWidget* owner = nullptr;
    QStringList ignore;        // applicant GUIDs left out
    // Only these applicants, archived ones included; a list given with no usable
    // entry offers nobody. Not given: every applicant.
    std::optional<QStringList> include;
    bool withArchived = false; // archived applicants listed too (with their mark)
    QList<int> saleTypes;      // only applicants of these sale types; empty for all
    bool multiSelect = false;  // several applicants may be chosen
    QString caption;           // empty keeps "Applicant Look-up"
};

} // namespace hlm
