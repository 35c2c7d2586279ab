/*
 * Turns a one-letter kind and a list of GUIDs into printed address labels. GenerateReport maps the
 * letter to a kind, drops blank GUIDs, runs one query with bound values and hands it to the
 * report, whose single detail band prints one memo per row. The memo finds its text by the column
 * name Address, so the query's alias and the layout's field must stay the same. The report is
 * built once from the layout and reused by later calls, which change only its document name and
 * dataset.
 */
#include "letters/LabelFrm.h"

#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/db/TDBWithSession.h"

#include <QMap>
#include <stdexcept>

namespace hlm::letters {

std::optional<TLabelKind> LabelKindOf(const QString& code)
{
    if (code == QLatin1String("C"))
        return TLabelKind::Clients;
    if (code == QLatin1String("P"))
        return TLabelKind::Applicants;
    if (code == QLatin1String("V"))
        return TLabelKind::Vendors;
    return std::nullopt;
}

// The placeholder count and the parameters both come from guids, so they must stay in step. Each
// COALESCE is needed because joining NULL with || gives NULL and would blank the whole label. The
// inner joins give no row for an applicant or vendor without a client record, while a property
// with two vendors gives two.
SqlFragment LabelAddressSql(TLabelKind kind, const QStringList& guids)
{
    // The line breaks are part of the text: '\n' inside the literals is a real one.
    const QString address = QStringLiteral(
        "CASE WHEN COALESCE(c.Salutation, '') <> '' THEN c.Salutation || ' ' ELSE '' END"
        " || CASE WHEN COALESCE(c.Initials, '') <> '' THEN c.Initials || ' ' ELSE '' END"
        " || COALESCE(c.Surname, '') || '\n'"
        " || CASE WHEN LENGTH(COALESCE(c.Company, '')) > 0 THEN c.Company || '\n' ELSE '' END"
        " || COALESCE(c.\"Address\", '')");
    QString from;
    QString key;
    switch (kind) {
    case TLabelKind::Clients:
        from = QStringLiteral("Clients c");
        key = QStringLiteral("c.\"GUID\"");
        break;
    case TLabelKind::Applicants:
        from = QStringLiteral("Prospects p JOIN Clients c ON c.\"GUID\" = p.ClientGUID");
        key = QStringLiteral("p.\"GUID\"");
        break;
    case TLabelKind::Vendors:
        from = QStringLiteral("Vendors v JOIN Clients c ON c.\"GUID\" = v.ClientGUID");
        key = QStringLiteral("v.HouseGUID");
        break;
    }
    SqlFragment sql;
    sql.text = QStringLiteral("SELECT %1 AS \"Address\", c.Surname FROM %2 WHERE %3 ORDER BY c.Surname, c.Initials")
                   .arg(address, from, sql::inList(key, int(guids.size())));
    for (const QString& guid : guids)
        sql.params << guid;
    return sql;
}

// The columns fill the 210 mm width: 12 + 64 = 76 leaves a 3 mm gap before 79, and 146 + 64 = 210.
// The memo ends at 63.5 mm across and 36.778 mm down, inside the 64 by 38 mm label.
report::TReportTemplate AddressLabelsLayout()
{
    using namespace report;
    TReportTemplate t;
    t.name = QStringLiteral("repLabels");
    t.documentName = QStringLiteral("Address Labels");
    t.paper = QPageSize::A4;
    t.margins = QMarginsF(7, 16, 7, 11.938);
    t.columns.positions = {12, 79, 146};
    t.columns.width = 64;
    TReportBand label;
    label.kind = BandKind::Detail;
    label.name = QStringLiteral("Detail");
    label.height = 38;
    TReportComponent memo;
    memo.kind = ComponentKind::Memo;
    memo.name = QStringLiteral("Address");
    memo.field = QStringLiteral("Address");
    memo.rect = QRectF(2.646, 1.588, 60.854, 35.19);
    memo.font.family = QStringLiteral("Liberation Sans");
    memo.font.points = 10;
    memo.alignment = Qt::AlignLeft | Qt::AlignTop;
    label.components.append(memo);
    t.bands.append(label);
    return t;
}

TLabelForm::TLabelForm(QWidget* owner, const QStringList& houseList)
    : HouseList(houseList), m_owner(owner), m_repLabels(AddressLabelsLayout())
{
}

int TLabelForm::GenerateReport(const QString& T)
{
    // Needs an entry for each code LabelKindOf accepts, or the document name would end in a bare
    // dash.
    static const QMap<QString, QString> names{{QStringLiteral("C"), QStringLiteral("clients")},
                                              {QStringLiteral("P"), QStringLiteral("Applicants")},
                                              {QStringLiteral("V"), QStringLiteral("Vendors")}};
    const std::optional<TLabelKind> kind = LabelKindOf(T);
    if (!kind)
        throw std::invalid_argument("Unknown kind of address labels: " + T.toStdString());
    QStringList guids;
    for (const QString& g : HouseList)
        if (!g.trimmed().isEmpty())
            guids << g.trimmed();
    // Leaving here means a query with an empty GUID list is never built.
    if (guids.isEmpty())
        return 0;
    // Starts from the layout's name again, so a second call does not add its suffix to the first
    // one's.
    m_repLabels.SetDocumentName(AddressLabelsLayout().documentName + QStringLiteral(" - ") + names.value(T));
    TDBWithSession session;
    const SqlFragment sql = LabelAddressSql(*kind, guids);
    TQuery repQuery(session.db(), sql.text);
    repQuery.SetParams(sql.params);
    repQuery.Open();
    const int labels = repQuery.RecordCount();
    if (labels > 0) {
        // The report lets go of the query however printing ends.
        struct Release {
            report::TReport& report;
            ~Release() { report.SetDataSet(nullptr); }
        } release{m_repLabels};
        // release is declared after repQuery and so destroyed before it: the report drops its
        // pointer while the query still exists.
        m_repLabels.SetDataSet(&repQuery);
        m_repLabels.Print(m_owner);
    }
    return labels;
}

} // namespace hlm::letters
