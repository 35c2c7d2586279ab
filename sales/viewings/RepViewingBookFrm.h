#pragma once

#include "platform/db/GuidListTable.h"
#include "shell/record/RecordReportForm.h"

#include <QStringList>

class QWidget;

namespace hlm::viewings {

// "VIEWING BOOK": one line per viewing of a list (date entered, property,
// applicant, status, date and time with the maker, the mortgage tick, the
// meeting place, comments and the four ticks), optionally with both parties'
// contact entries under it. The list reaches the query as rows of a temporary
// table on the report's own connection, so it may be of any length.
class TRepViewingBookForm : public TRecordReportForm {
public:
    TRepViewingBookForm(QWidget* owner, bool includeContacts);

    // Opens the report's query over these viewings (no others).
    void OpenReport(const QStringList& viewingGUIDs);
    // Opens it and prints it to the preview, then closes it.
    void GenerateReport(const QStringList& viewingGUIDs);

    bool IncludeContacts = false;

private:
    db::TGuidListTable m_list{QStringLiteral("\"#ViewingList\"")};
};

// The layout: A4 landscape, the maker's name only when showMadeBy, the
// contact lines only when withContacts.
report::TReportTemplate ViewingBookLayout(bool withContacts, bool showMadeBy);

} // namespace hlm::viewings
