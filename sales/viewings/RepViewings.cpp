/*
 * Prints viewings grouped under property and applicant headings, in either nesting. ViewingsLayout
 * puts the two group bands in the wanted order, and OpenReport asks the query for the matching
 * sort order. OpenReport rebuilds the layout for its options, fills the key list, and computes the
 * applicant heading and both contact texts row by row. The fields it adds must keep the names the
 * bands use. GenerateReport runs all this and sends the result to the preview.
 */
#include "sales/viewings/RepViewings.h"

#include "sales/viewings/ReportParts.h"
#include "sales/viewings/ViewingListRules.h"
#include "shell/data/DataModule.h"

namespace hlm::viewings {

namespace {

using report::ComponentKind;
using report::TReportBand;

// The group is keyed on HouseGUID, not on the printed address, so two properties with the same
// address text stay apart.
TReportBand propertyHeading()
{
    TReportBand b;
    b.kind = report::BandKind::GroupHeader;
    b.name = QStringLiteral("PropertyHeading");
    b.groupField = QStringLiteral("HouseGUID");
    b.height = 17;
    b.components << ReportCaption(QStringLiteral("lblProperty"), QStringLiteral("Property:"), QRectF(0, 2, 25, 5), false, 9)
                 << ReportField(QStringLiteral("AddressStringLower"), QRectF(26, 2, 150, 5))
                 << ReportCaption(QStringLiteral("lblPropNeg"), QStringLiteral("Negotiator"), QRectF(180, 2, 22, 5))
                 << ReportField(QStringLiteral("Negotiator"), QRectF(203, 2, 20, 5))
                 << ReportCaption(QStringLiteral("lblVendBranch"), QStringLiteral("Owning Branch:"), QRectF(225, 2, 24, 5))
                 << ReportField(QStringLiteral("VendBranch"), QRectF(250, 2, 27, 5))
                 << ReportCaption(QStringLiteral("lblVendor"), QStringLiteral("Vendor:"), QRectF(0, 8, 25, 5))
                 << ReportField(QStringLiteral("VendName"), QRectF(26, 8, 90, 5))
                 << ReportField(QStringLiteral("VendContacts"), QRectF(120, 8, 157, 5), QStringLiteral("memo"));
    // Index 1 is the address field, made bold to stand out. A component inserted before it would
    // take over this style.
    b.components[1].font.points = 9;
    b.components[1].font.bold = true;
    return b;
}

// Mirrors the property heading's positions, so the two line up whichever is outermost. The
// contacts end at 176, which leaves room for the status from 180.
TReportBand applicantHeading()
{
    TReportBand b;
    b.kind = report::BandKind::GroupHeader;
    b.name = QStringLiteral("ApplicantHeading");
    b.groupField = QStringLiteral("ProspGUID");
    b.height = 17;
    b.components << ReportCaption(QStringLiteral("lblApplicant"), QStringLiteral("Applicant:"), QRectF(0, 2, 25, 5), false, 9)
                 << ReportField(QStringLiteral("ApplicantHeading"), QRectF(26, 2, 150, 5), QStringLiteral("memo"))
                 << ReportCaption(QStringLiteral("lblAppNeg"), QStringLiteral("Negotiator"), QRectF(180, 2, 22, 5))
                 << ReportField(QStringLiteral("AppNeg"), QRectF(203, 2, 20, 5))
                 << ReportCaption(QStringLiteral("lblAppBranch"), QStringLiteral("Owning Branch:"), QRectF(225, 2, 24, 5))
                 << ReportField(QStringLiteral("AppBranch"), QRectF(250, 2, 27, 5))
                 << ReportCaption(QStringLiteral("lblStatus"), QStringLiteral("Status:"), QRectF(180, 8, 22, 5))
                 << ReportField(QStringLiteral("AppStatusString"), QRectF(203, 8, 74, 5))
                 << ReportField(QStringLiteral("AppContacts"), QRectF(26, 8, 150, 5), QStringLiteral("memo"));
    // Index 1 is the ApplicantHeading field, so the order of the components above matters here as
    // well.
    b.components[1].font.points = 9;
    b.components[1].font.bold = true;
    return b;
}

// Lays out up to three rows: the details at 1 mm, the ticks at 7 and the comments at 13.
TReportBand viewingBand(bool includeComments, bool showMadeBy)
{
    TReportBand b;
    b.kind = report::BandKind::Detail;
    b.name = QStringLiteral("Viewing");
    // Without comments the band ends at 13, exactly where their row would begin.
    b.height = includeComments ? 19 : 13;
    // Makes a check box and its caption as a pair. For x = 10 the box covers 10 to 15 and the
    // caption 16 to 54, so the 50 mm steps used below leave a gap before the next box at 60.
    const auto tick = [](const QString& field, const QString& text, double x) {
        QList<report::TReportComponent> out{ReportField(field, QRectF(x, 7, 5, 4), QStringLiteral("check")),
                                            ReportCaption(QStringLiteral("lbl") + field, text, QRectF(x + 6, 7, 38, 4))};
        // Only the caption, the last of the pair, is set to normal weight.
        out.last().font.bold = false;
        return out;
    };
    b.components << ReportCaption(QStringLiteral("lblDate"), QStringLiteral("Date:"), QRectF(10, 1, 10, 4))
                 << ReportField(QStringLiteral("Date"), QRectF(21, 1, 22, 4), QStringLiteral("date"))
                 << ReportCaption(QStringLiteral("lblTime"), QStringLiteral("Time:"), QRectF(45, 1, 10, 4))
                 << ReportField(QStringLiteral("TimeText"), QRectF(56, 1, 14, 4))
                 << ReportCaption(QStringLiteral("lblEntered"), QStringLiteral("Date Entered:"), QRectF(72, 1, 22, 4))
                 << ReportField(QStringLiteral("DateEntered"), QRectF(95, 1, 22, 4), QStringLiteral("date"))
                 << ReportCaption(QStringLiteral("lblMeet"), QStringLiteral("Where to Meet:"), QRectF(120, 1, 24, 4))
                 << ReportField(QStringLiteral("WhereToMeet"), QRectF(145, 1, 30, 4))
                 << ReportCaption(QStringLiteral("lblAccompanied"), QStringLiteral("Accompanied:"), QRectF(178, 1, 22, 4))
                 << ReportField(QStringLiteral("Accompanied"), QRectF(201, 1, 5, 4), QStringLiteral("check"))
                 << ReportCaption(QStringLiteral("lblBy"), QStringLiteral("by:"), QRectF(208, 1, 6, 4))
                 << ReportField(QStringLiteral("Accompanee"), QRectF(215, 1, 30, 4));
    // Fits in the space after Accompanee, which ends at 245, and runs up to the right edge at 261
    // + 16 = 277.
    if (showMadeBy)
        b.components << ReportCaption(QStringLiteral("lblMadeBy"), QStringLiteral("Made by:"), QRectF(246, 1, 14, 4))
                     << ReportField(QStringLiteral("AppMadeBy"), QRectF(261, 1, 16, 4));
    b.components << tick(QStringLiteral("AppointMade"), QStringLiteral("Appointment Made"), 10)
                 << tick(QStringLiteral("AppointConfirmed"), QStringLiteral("Appointment Confirmed"), 60)
                 << tick(QStringLiteral("VendorInformed"), QStringLiteral("Vendor Informed"), 110)
                 << tick(QStringLiteral("Cancelled"), QStringLiteral("Cancelled"), 160);
    if (includeComments)
        b.components << ReportCaption(QStringLiteral("lblComments"), QStringLiteral("Comments:"), QRectF(10, 13, 18, 4))
                     << ReportField(QStringLiteral("Comments"), QRectF(29, 13, 248, 4), QStringLiteral("memo"));
    return b;
}

} // namespace

// The first heading added is the outer group: the property for singleProperty, otherwise the
// applicant. This nesting has to agree with the query's sort order, or headings would repeat as
// the keys alternate.
report::TReportTemplate ViewingsLayout(bool singleProperty, bool includeComments, bool showMadeBy)
{
    report::TReportTemplate t;
    t.name = singleProperty ? QStringLiteral("repSingleProperty") : QStringLiteral("repViewings");
    t.documentName = QStringLiteral("Viewing Report");
    t.landscape = true;
    t.bands << ReportTitleBand(QStringLiteral("VIEWING REPORT"));
    if (singleProperty)
        t.bands << propertyHeading() << applicantHeading();
    else
        t.bands << applicantHeading() << propertyHeading();
    t.bands << viewingBand(includeComments, showMadeBy);
    t.bands << ReportFooterBand(true);
    return t;
}

// The base class needs a layout at once, so it gets a provisional one; OpenReport replaces it with
// the layout for the options asked for.
TRepViewingsForm::TRepViewingsForm(QWidget* owner, QStringList viewingList)
    : TRecordReportForm(owner, ViewingsLayout(true, true, false)), ViewingList(std::move(viewingList))
{
}

// May be called again with other options: ViewingList is kept, and the layout, the key list's
// contents and the query are set up anew.
void TRepViewingsForm::OpenReport(bool singleProperty, bool includeComments, bool includeAppContacts,
                                  bool includeVendContacts)
{
    ppReport.SetTemplate(ViewingsLayout(singleProperty, includeComments,
                                        HWDataModule && HWDataModule->AdminSettings.ShowNegInViewings));
    // Works on the template held by the report, so it must follow SetTemplate; colouring an
    // earlier one would be lost.
    ApplyReportColour(ppReport.Template(), RecordReportColour());
    QSqlDatabase& db = m_session.db();
    // The select reads its keys through m_list, so the list is filled before the query is made.
    m_list.Fill(db, ViewingList);
    // Sorts by the outer group first, so that rows with the same outer and inner key come together
    // under one pair of headings.
    qRep = std::make_unique<TQuery>(
        db, ViewingReportSelect(m_list, singleProperty ? TReportOrder::PropertyThenApplicant
                                                       : TReportOrder::ApplicantThenProperty));
    // The calculated fields are added before the query opens, under the names that the heading
    // bands print.
    qRep->AddCalcField(QStringLiteral("ApplicantHeading"), ftString, 400);
    qRep->AddCalcField(QStringLiteral("AppContacts"), ftString, 4000);
    qRep->AddCalcField(QStringLiteral("VendContacts"), ftString, 4000);
    // The two choices are copied, because the callback is kept by the query and may run after this
    // method's parameters are gone.
    SetViewingReportFields(*qRep, [&db, includeAppContacts, includeVendContacts](TDataSet& ds) {
        const auto f = [&ds](const char* n) -> TField& { return ds.FieldByName(QLatin1String(n)); };
        // Without the applicant's contacts the heading names the applicant alone.
        f("ApplicantHeading")
            .SetAsString(includeAppContacts ? f("AppNameAndAddressString").AsString() : f("ProspName").AsString());
        // A party whose contacts are not wanted gets an empty text without a lookup. The memo
        // fields stay in the layout and print nothing.
        const auto lines = [&db](bool include, const QString& client) {
            return include ? ContactLines(db, client).join(QLatin1Char('\n')) : QString();
        };
        f("AppContacts").SetAsString(lines(includeAppContacts, f("ProspClientGUID").AsString()));
        f("VendContacts").SetAsString(lines(includeVendContacts, f("VendClientGUID").AsString()));
    });
    OpenQuery();
}

// Leaves no query open for the caller, as PrintAndClose ends what OpenReport began.
void TRepViewingsForm::GenerateReport(bool singleProperty, bool includeComments, bool includeAppContacts,
                                      bool includeVendContacts)
{
    OpenReport(singleProperty, includeComments, includeAppContacts, includeVendContacts);
    ppReport.DeviceType = report::TDeviceType::Screen;
    PrintAndClose();
}

} // namespace hlm::viewings
