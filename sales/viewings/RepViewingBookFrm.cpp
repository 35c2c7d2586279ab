/*
 * Builds and prints a landscape list of viewings with one detail band for each. ViewingBookLayout
 * places the columns from the Cols table, and the form hands that layout to its base class.
 * OpenReport stores the wanted keys in m_list, selects through it, and fills two calculated
 * fields, DateTimeText and ContactText, which the layout refers to by name. The choice about
 * contacts must be the same in layout and query, so both take it from the constructor's argument.
 */
#include "sales/viewings/RepViewingBookFrm.h"

#include "sales/viewings/ReportParts.h"
#include "sales/viewings/ViewingListRules.h"
#include "shell/data/DataModule.h"

namespace hlm::viewings {

namespace {

using report::ComponentKind;
using report::TReportBand;
using report::TReportComponent;

TReportComponent field(const QString& name, const QRectF& rect, const QString& format = {})
{
    return ReportField(name, rect, format);
}

// Left edge and width of each column, in millimetres across 277.
struct Col {
    const char* heading;
    double x, w;
};
// Each column starts where the one before it ends: Status at 102, 20 wide, is followed by
// Date/Time at 122. The last ends at 261 + 16 = 277, so widening one means moving or narrowing
// others. The layout addresses columns by their position here, so the order matters too.
constexpr Col Cols[] = {{"Date Entered", 0, 18},   {"Property", 18, 48},    {"Viewee", 66, 36},
                        {"Status", 102, 20},       {"Date/Time", 122, 26},  {"Mtg Required", 148, 14},
                        {"Meet At", 162, 18},      {"Comments", 180, 33},   {"V.Confirmed", 213, 16},
                        {"A.Confirmed", 229, 16},  {"V.Informed", 245, 16}, {"Cancelled", 261, 16}};

// Leaves 1 mm free on the right so that neighbours do not touch: column 1 starts at 18 and is 47
// wide. The index is not checked and must be from 0 to 11.
QRectF at(int col, double y, double h)
{
    return QRectF(Cols[col].x, y, Cols[col].w - 1, h);
}

} // namespace

report::TReportTemplate ViewingBookLayout(bool withContacts, bool showMadeBy)
{
    report::TReportTemplate t;
    t.name = withContacts ? QStringLiteral("repViewingBookWithTels") : QStringLiteral("repViewingBook");
    t.documentName = QStringLiteral("Viewing Book");
    t.landscape = true;

    t.bands << ReportTitleBand(QStringLiteral("VIEWING BOOK"));

    TReportBand header;
    header.kind = report::BandKind::PageHeader;
    header.name = QStringLiteral("Headings");
    header.height = 12;
    // Column 4 is left out because its caption depends on showMadeBy and needs more height; it is
    // added after the loop.
    for (int i = 0; i < int(std::size(Cols)); ++i)
        if (i != 4)
                header.components << ReportCaption(QStringLiteral("lbl%1").arg(i), QString::fromLatin1(Cols[i].heading),
                                               at(i, 0, 8), true, 6);
    header.components << ReportCaption(QStringLiteral("lblAppointment"),
                                       showMadeBy ? QStringLiteral("Date/Time Appointment /Made By")
                                                  : QStringLiteral("Date/Time Appointment"),
                                       at(4, 0, 11), true, 6);
    // Lies at 11.5, just below the tallest caption, which ends at 11, and inside the band's height
    // of 12.
    TReportComponent headRule = ReportPart(ComponentKind::Line, QStringLiteral("HeadRule"), QRectF(0, 11.5, 277, 0));
    header.components << headRule;
    t.bands << header;

    TReportBand line;
    line.kind = report::BandKind::Detail;
    line.name = QStringLiteral("Viewing");
    // The extra 5 mm hold the contact text, which runs from 9.5 to 13.5.
    line.height = withContacts ? 14 : 9;
    line.components << field(QStringLiteral("DateEntered"), at(0, 1, 4), QStringLiteral("date"))
                    << field(QStringLiteral("AddressStringLower"), at(1, 1, 8), QStringLiteral("memo"))
                    << field(QStringLiteral("ProspName"), at(2, 1, 8), QStringLiteral("memo"))
                    << field(QStringLiteral("AppStatusString"), at(3, 1, 4))
                    << field(QStringLiteral("DateTimeText"), at(4, 1, 4));
    // The maker goes under the date and time in the same column, from 5 to 9, which just fits the
    // shorter band.
    if (showMadeBy)
        line.components << field(QStringLiteral("AppMadeBy"), at(4, 5, 4));
    line.components << field(QStringLiteral("MortgageRequired"), at(5, 1, 4), QStringLiteral("check"))
                    << field(QStringLiteral("WhereToMeet"), at(6, 1, 4))
                    << field(QStringLiteral("Comments"), at(7, 1, 8), QStringLiteral("memo"))
                    << field(QStringLiteral("AppointMade"), at(8, 1, 4), QStringLiteral("check"))
                    << field(QStringLiteral("AppointConfirmed"), at(9, 1, 4), QStringLiteral("check"))
                    << field(QStringLiteral("VendorInformed"), at(10, 1, 4), QStringLiteral("check"))
                    << field(QStringLiteral("Cancelled"), at(11, 1, 4), QStringLiteral("check"));
    if (withContacts)
        line.components << field(QStringLiteral("ContactText"), QRectF(18, 9.5, 259, 4), QStringLiteral("memo"));
    t.bands << line;

    t.bands << ReportFooterBand(false);
    return t;
}

// The base class is built before IncludeContacts is set, so the layout uses the parameter. Without
// a data module the maker's name is left out.
TRepViewingBookForm::TRepViewingBookForm(QWidget* owner, bool includeContacts)
    : TRecordReportForm(owner, ViewingBookLayout(includeContacts,
                                                 HWDataModule && HWDataModule->AdminSettings.ShowNegInViewings)),
      IncludeContacts(includeContacts)
{
}

// The order matters: the list is filled, the query made, its calculated fields added and their
// callback set, and only then is the query opened.
void TRepViewingBookForm::OpenReport(const QStringList& viewingGUIDs)
{
    QSqlDatabase& db = m_session.db();
    m_list.Fill(db, viewingGUIDs);
    qRep = std::make_unique<TQuery>(db, ViewingReportSelect(m_list));
    qRep->AddCalcField(QStringLiteral("DateTimeText"), ftString, 20);
    qRep->AddCalcField(QStringLiteral("ContactText"), ftString, 4000);
    const bool contacts = IncludeContacts;
    // The callback outlasts this call, so it copies the contacts choice and refers to the
    // session's database, not to a local object.
    SetViewingReportFields(*qRep, [&db, contacts](TDataSet& ds) {
        const auto f = [&ds](const char* n) -> TField& { return ds.FieldByName(QLatin1String(n)); };
        const QDate d = f("Date").AsDate();
        // With a valid date, 5 March 2024 and a TimeText of 14:30 give "05/03/2024 14:30"; without
        // one the time stands alone, with no leading space.
        f("DateTimeText")
            .SetAsString((d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') : QString())
                         + f("TimeText").AsString());
        // Contacts are looked up for each row only when wanted. Both headings are written even if
        // a party has no contact lines.
        if (contacts) {
            QStringList lines{QStringLiteral("Applicant Contact Details:")};
            lines << ContactLines(db, f("ProspClientGUID").AsString());
            lines << QStringLiteral("Vendor Contact Details:");
            lines << ContactLines(db, f("VendClientGUID").AsString());
            f("ContactText").SetAsString(lines.join(QLatin1Char('\n')));
        }
    });
    OpenQuery();
}

// The device is set before printing, since PrintAndClose also closes what OpenReport opened.
void TRepViewingBookForm::GenerateReport(const QStringList& viewingGUIDs)
{
    OpenReport(viewingGUIDs);
    ppReport.DeviceType = report::TDeviceType::Screen;
    PrintAndClose();
}

} // namespace hlm::viewings
