#pragma once

#include "platform/db/GuidListTable.h"
#include "shell/record/RecordReportForm.h"

#include <QStringList>

class QWidget;

namespace hlm::viewings {

// "VIEWING REPORT": the viewings of a list with their parties, grouped by
// property then applicant (one property's viewings) or by applicant then
// property, each party with its contact entries when asked for.
class TRepViewingsForm : public TRecordReportForm {
public:
    TRepViewingsForm(QWidget* owner, QStringList viewingList);

    // Opens the report's query and chooses its layout.
    void OpenReport(bool singleProperty, bool includeComments, bool includeAppContacts, bool includeVendContacts);
    // Opens it and prints it to the preview, then closes it.
    void GenerateReport(bool singleProperty, bool includeComments, bool includeAppContacts, bool includeVendContacts);

    QStringList ViewingList;

private:
    db::TGuidListTable m_list{QStringLiteral("\"#ReportViewings\"")};
};

// The two layouts: "repSingleProperty" (property, then applicant) and
// "repViewings" (applicant, then property).
report::TReportTemplate ViewingsLayout(bool singleProperty, bool includeComments, bool showMadeBy);

} // namespace hlm::viewings
