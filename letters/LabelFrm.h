#pragma once

#include "platform/db/SqlFragment.h"
#include "platform/report/Report.h"

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace hlm::letters {

// Whose labels: the clients themselves ("C"), the clients of applicants
// ("P", the list holds Prospects GUIDs) or of the vendors of properties ("V",
// the list holds property GUIDs).
enum class TLabelKind { Clients, Applicants, Vendors };
std::optional<TLabelKind> LabelKindOf(const QString& code);

// The labels' query: one column "Address" per client, ordered by surname. A
// label reads "Salutation Initials Surname", the company on a line of its own
// when there is one, then the address. The GUIDs are bound.
SqlFragment LabelAddressSql(TLabelKind kind, const QStringList& guids);

// The sheet: A4, three labels across at 12, 79 and 146 mm, 38 mm high.
report::TReportTemplate AddressLabelsLayout();

// Prints address labels for a list of clients, applicants or vendors through
// the report engine; never shown. The report goes to the screen (the
// preview), unless the caller sets its device first.
class TLabelForm {
public:
    TLabelForm(QWidget* owner, const QStringList& houseList);

    report::TReport& Report() { return m_repLabels; }
    QStringList HouseList;

    // Prints the labels of the kind ("C", "P" or "V") and returns how many
    // there were. An empty list, or one naming nobody, prints nothing: it
    // never stands for "everyone". Throws std::invalid_argument for another kind.
    int GenerateReport(const QString& T);

private:
    QWidget* m_owner = nullptr;
    report::TReport m_repLabels;
};

} // namespace hlm::letters
