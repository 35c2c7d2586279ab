/*
 * Supplies the components and bands that viewing reports are laid out from, and prepares the query
 * that feeds them. ReportPart sets what the components here have in common; captions, fields and
 * both bands start from it and add their text, field or system value. SetViewingReportFields
 * stands apart from the layout: it fixes column types and fills calculated fields row by row, so a
 * layout can print AppStatusString and TimeText like stored columns.
 */
#include "sales/viewings/ReportParts.h"

#include "sales/viewings/ViewingListRules.h"
#include "shell/data/DataModule.h"

namespace hlm::viewings {

using report::ComponentKind;
using report::TReportBand;
using report::TReportComponent;

TReportComponent ReportPart(ComponentKind kind, const QString& name, const QRectF& rect, double points, bool bold)
{
    TReportComponent c;
    c.kind = kind;
    c.name = name;
    c.rect = rect;
    c.font.points = points;
    c.font.bold = bold;
    return c;
}

TReportComponent ReportCaption(const QString& name, const QString& text, const QRectF& rect, bool wrap, double points)
{
    TReportComponent c = ReportPart(wrap ? ComponentKind::Memo : ComponentKind::Text, name, rect, points, true);
    c.text = text;
    c.alignment = Qt::AlignLeft | Qt::AlignTop;
    return c;
}

TReportComponent ReportField(const QString& field, const QRectF& rect, const QString& format)
{
    // "memo" selects the component kind and is not a display format, so it never reaches
    // displayFormat. With "memo" the field Comments becomes a Memo named fComments; with "date" a
    // field becomes a FieldText whose displayFormat is "date".
    const bool memo = format == QLatin1String("memo");
    TReportComponent c = ReportPart(memo ? ComponentKind::Memo : ComponentKind::FieldText, QStringLiteral("f") + field, rect);
    c.field = field;
    c.alignment = Qt::AlignLeft | Qt::AlignTop;
    if (!memo)
        c.displayFormat = format;
    return c;
}

TReportBand ReportTitleBand(const QString& title)
{
    TReportBand band;
    band.kind = report::BandKind::Title;
    band.name = QStringLiteral("Title");
    band.height = 16;
    TReportComponent lbl = ReportPart(ComponentKind::Text, QStringLiteral("lblTitle"), QRectF(0, 0, 277, 11), 18, true);
    lbl.text = title;
    lbl.alignment = Qt::AlignCenter;
    band.components << lbl;
    TReportComponent rule = ReportPart(ComponentKind::Line, QStringLiteral("TitleRule"), QRectF(0, 13, 277, 0));
    rule.penWidth = 0.6;
    band.components << rule;
    return band;
}

TReportBand ReportFooterBand(bool withDate)
{
    TReportBand footer;
    footer.kind = report::BandKind::PageFooter;
    footer.name = QStringLiteral("Footer");
    footer.height = 10;
    // The white texts below lie inside this box: they run from 2.5 to 8.5 down the band, the box
    // from 2 to 9.
    footer.components << ReportPart(ComponentKind::RoundRect, QStringLiteral("FooterBox"), QRectF(0, 2, 277, 7));
    if (withDate) {
        TReportComponent date = ReportPart(ComponentKind::SystemValue, QStringLiteral("PrintDate"), QRectF(3, 2.5, 80, 6), 8);
        date.system = report::SystemValueKind::PrintDate;
        date.colour = Qt::white;
        footer.components << date;
    }
    // The right edge is at 200 + 74 = 274, which leaves the same margin of 3 that the print date
    // has on the left.
    TReportComponent page = ReportPart(ComponentKind::SystemValue, QStringLiteral("PageNo"), QRectF(200, 2.5, 74, 6), 8);
    page.system = report::SystemValueKind::PageNofM;
    page.colour = Qt::white;
    page.alignment = Qt::AlignRight | Qt::AlignVCenter;
    footer.components << page;
    return footer;
}

void SetViewingReportFields(TQuery& q, std::function<void(TDataSet&)> extra)
{
    for (const char* b : {"AppointMade", "AppointConfirmed", "VendorInformed", "Cancelled", "MortgageRequired",
                          "Accompanied", "SpokenToMortgageAdvisor"})
        q.SetFieldType(QLatin1String(b), ftBoolean);
    q.SetFieldType(QStringLiteral("Date"), ftDate);
    q.SetFieldType(QStringLiteral("DateEntered"), ftDate);
    q.SetFieldType(QStringLiteral("Time"), ftTime);
    q.AddCalcField(QStringLiteral("AppStatusString"), ftString, 60);
    q.AddCalcField(QStringLiteral("TimeText"), ftString, 10);
    // The handler owns extra and outlives this call, so whatever extra captures must last as long
    // as the query can calculate rows.
    q.OnCalcFields = [extra = std::move(extra)](TDataSet& ds) {
        const auto f = [&ds](const char* n) -> TField& { return ds.FieldByName(QLatin1String(n)); };
        f("AppStatusString")
            .SetAsString(HWDataModule ? AppStatusText(HWDataModule->PickList(QStringLiteral("OwnStatusCombo")),
                                                      f("OwnStatusInt").AsVariant())
                                      : QStringLiteral("Unknown"));
        // A time that is null or unreadable prints as nothing. The hour has no leading zero, so
        // five past nine gives "9:05".
        const QTime t = f("Time").AsTime();
        f("TimeText").SetAsString(t.isValid() ? t.toString(QStringLiteral("h:mm")) : QString());
        // Runs last, so extra can read AppStatusString and TimeText for the same row.
        if (extra)
            extra(ds);
    };
}

} // namespace hlm::viewings
