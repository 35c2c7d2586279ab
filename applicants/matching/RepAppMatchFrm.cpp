/*
 * Prints the rows of an in-memory table through one of two report templates, adding each
 * applicant's contact entries. The constructor opens the table so that its rows can be filled in
 * before GenerateReport() is called. That call first loads the entries of all clients in one
 * query, then installs handlers that fill the numbered contact slots from the table's current row
 * while printing. It closes the table at the end.
 */
#include "applicants/matching/RepAppMatchFrm.h"

#include "platform/db/Sql.h"
#include "shell/common/ImageLists.h"
#include "shell/record/RecordReportForm.h"

#include <QSqlQuery>

namespace hlm {

namespace {
// The slots for contact entries each layout has room for.
constexpr int SingleSlots = 9;
// Entries beyond the last slot are not printed: a client with eight shows the first six here.
constexpr int SeveralSlots = 6;
} // namespace

TRepAppMatchForm::TRepAppMatchForm(QWidget* owner, const QStringList& clientList)
    : ClientList(clientList), m_owner(owner)
{
    memTblApps.AddField(QStringLiteral("ClientGUID"), ftString, 38);
    memTblApps.AddField(QStringLiteral("Include"), ftBoolean);
    memTblApps.AddField(QStringLiteral("Sent"), ftBoolean);
    memTblApps.AddField(QStringLiteral("ProspName"), ftString, 200);
    memTblApps.AddField(QStringLiteral("Property"), ftString, 200);
    memTblApps.AddField(QStringLiteral("MaxPrice"), ftMoney);
    memTblApps.AddField(QStringLiteral("Email"), ftString, 200);
    memTblApps.AddField(QStringLiteral("Mobile"), ftString, 40);
    memTblApps.AddField(QStringLiteral("PropPrice"), ftMoney);
    memTblApps.CreateDataSet();
}

// Blanks alone count as no detail: "555" with "Home" gives "555 (Home)", but with only spaces it
// stays "555".
QString TRepAppMatchForm::EntryText(const QString& address, const QString& detail)
{
    return detail.trimmed().isEmpty() ? address : address + QStringLiteral(" (") + detail + QLatin1Char(')');
}

void TRepAppMatchForm::loadEntries()
{
    m_entries.clear();
    // An empty list would produce "IN ()", which is not valid standard SQL.
    if (ClientList.isEmpty())
        return;
    QStringList marks;
    QVariantList params;
    // One placeholder per client keeps the values out of the SQL text; three clients give "?,?,?".
    for (const QString& c : ClientList) {
        marks << QStringLiteral("?");
        params << c;
    }
    QSqlQuery q = sql::exec(m_session.db(),
                            QStringLiteral("SELECT ClientGUID, DeviceType, \"Address\", Detail FROM Telephones "
                                           "WHERE ClientGUID IN (") + marks.join(QLatin1Char(',')) +
                                QStringLiteral(") ORDER BY ClientGUID, DeviceType, \"Address\""),
                            params);
    // Rows arrive by device type and then address, and appending keeps that order, which decides
    // the slot each entry gets.
    while (q.next())
        m_entries[q.value(0).toString()].append({q.value(1).toInt(), EntryText(q.value(2).toString(), q.value(3).toString())});
}

void TRepAppMatchForm::GenerateReport(bool doSingleAppReport, const QString& pdfFile)
{
    loadEntries();
    ppReport.SetTemplate(ReportTemplateResource(doSingleAppReport
                                                    ? QStringLiteral(":/applicants/templates/MatchSingleApplicant.json")
                                                    : QStringLiteral(":/applicants/templates/MatchProspects.json")));
    // The colour is applied to the loaded template, so this has to follow SetTemplate.
    ApplyReportColour(ppReport.Template(), RecordReportColour());
    // Rows of one property must be adjacent for the grouped layout, hence Property leads the sort
    // there.
    memTblApps.SortOn(doSingleAppReport ? QStringLiteral("ProspName") : QStringLiteral("Property;ProspName"));
    memTblApps.First();
    ppReport.SetDataSet(&memTblApps);
    const int slotCount = doSingleAppReport ? SingleSlots : SeveralSlots;
    for (int i = 0; i < slotCount; ++i) {
        // Each entry's picture is drawn afresh from the shared list, by its kind.
        auto entry = [this, i]() -> const TEntry* {
            // The client is looked up at print time, so the same handler serves each row. A client
            // without entries gets an empty list from the hash, and the slot receives null.
            const QList<TEntry>& list =
                m_entries[memTblApps.FieldByName(QStringLiteral("ClientGUID")).AsString()];
            return i < list.size() ? &list.at(i) : nullptr;
        };
        ppReport.BeforePrintComponent[QStringLiteral("Tel%1").arg(i)] = [entry](report::TComponentPrintEvent& e) {
            const TEntry* t = entry();
            e.visible = t != nullptr;
            if (t)
                e.text = t->text;
        };
        // Device types count from 1 and the icons from 0, so type 1 takes icon 0. An unused slot
        // hides its picture as well as its text.
        ppReport.BeforePrintComponent[QStringLiteral("TelIcon%1").arg(i)] = [entry](report::TComponentPrintEvent& e) {
            const TEntry* t = entry();
            e.visible = t != nullptr;
            if (t)
                e.picture = ImageList().Icon(t->deviceType - 1).pixmap(32, 32).toImage();
        };
    }
    if (!pdfFile.isEmpty()) {
        ppReport.DeviceType = report::TDeviceType::PDF;
        ppReport.OutputFileName = pdfFile;
    }
    ppReport.Print(m_owner);
    // The report takes its rows from this table, so it is closed only after Print returns.
    memTblApps.Close();
}

} // namespace hlm
