/*
 * Builds the report that prints a list. The constructor copies the printout's rows into the
 * in-memory table m_rows, has layout() describe the page as bands of components, and joins the two
 * in m_report. Names hold them together: detail cells read the fields C0, C1 and so on, the group
 * bands break on Group, and group summaries are filled by handlers keyed on component name. Those
 * handlers use this object while printing runs, so it must outlive the print.
 */
#include "platform/report/GridReport.h"

namespace hlm::report {

namespace {

const QString GroupField = QStringLiteral("Group");
QString cellField(int i) { return QStringLiteral("C%1").arg(i); }

// textOrField is a field name for FieldText and literal text for other kinds. Just the horizontal
// part of the alignment is taken; the text is centred in its height.
TReportComponent textComponent(ComponentKind kind, const QString& name, const QRectF& rect, const QString& textOrField,
                               Qt::Alignment alignment, bool bold = false)
{
    TReportComponent c;
    c.kind = kind;
    c.name = name;
    c.rect = rect;
    (kind == ComponentKind::FieldText ? c.field : c.text) = textOrField;
    c.alignment = (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    c.font.points = 9;
    c.font.bold = bold;
    return c;
}

TReportComponent rule(const QString& name, double y, double width)
{
    TReportComponent c;
    c.kind = ComponentKind::Line;
    c.name = name;
    c.rect = QRectF(0, y, width, 0);
    return c;
}

} // namespace

TGridReport::TGridReport(TGridPrintout printout) : m_printout(std::move(printout))
{
    const int n = int(m_printout.columns.size());
    // Cell fields go in first and in column order, so Fields(i) below is column i; Group comes
    // after them.
    for (int i = 0; i < n; ++i)
        m_rows.AddField(cellField(i), ftString);
    m_rows.AddField(GroupField, ftString);
    m_rows.CreateDataSet();
    for (const auto& row : m_printout.rows) {
        m_rows.Append();
        // value() gives an empty string out of range, so a row may have fewer cells than there are
        // columns.
        for (int i = 0; i < n; ++i)
            m_rows.Fields(i).SetAsString(row.cells.value(i));
        m_rows.FieldByName(GroupField).SetAsString(row.group);
        m_rows.Post();
    }
    m_report.SetTemplate(layout());
    m_report.SetDataSet(&m_rows);
    // A group's summaries are the list's own texts, filled in as each group closes.
    for (int i = 0; i < n; ++i)
        m_report.BeforePrintComponent[QStringLiteral("GroupSummary%1").arg(i)] = [this, i](TComponentPrintEvent& e) {
            // Looked up as the component prints, by the group of the table's current row; a
            // caption without summaries, or a list too short, gives an empty text.
            e.text = m_printout.groupSummaries.value(m_rows.FieldByName(GroupField).AsString()).value(i);
        };
}

TReportTemplate TGridReport::layout() const
{
    TReportTemplate t;
    t.name = QStringLiteral("Grid");
    const TGridPrintStyle& style = m_printout.style;
    t.documentName = style.documentName.isEmpty() ? m_printout.title : style.documentName;
    t.landscape = m_printout.landscape || style.landscape;
    if (style.margins)
        t.margins = *style.margins;
    // Read after landscape and margins are set, as both change the printable width.
    const double width = t.printableMM().width();
    const int n = int(m_printout.columns.size());
    double total = 0;
    for (const auto& c : m_printout.columns)
        total += std::max(1, c.width);
    QList<QRectF> cells;
    double x = 0;
    for (const auto& c : m_printout.columns) {
        // Columns share the width in proportion, with 0.5 mm kept free on either side. Widths 100
        // and 300 on 190 mm give 47.5 and 142.5, so the cells begin at 0.5 and 48 and are 46.5 and
        // 141.5 wide.
        const double w = total > 0 ? width * std::max(1, c.width) / total : 0;
        cells.append(QRectF(x + 0.5, 0, std::max(0.0, w - 1), 5));
        x += w;
    }
    // Makes a band with one component per column; top moves the cells down from the band's upper
    // edge, and make decides what they show.
    auto cellsBand = [&](BandKind kind, const QString& name, double height, double top,
                         const std::function<TReportComponent(int, const QRectF&)>& make) {
        TReportBand b;
        b.kind = kind;
        b.name = name;
        b.height = height;
        for (int i = 0; i < n; ++i)
            b.components.append(make(i, cells[i].translated(0, top)));
        return b;
    };

    TReportBand title;
    title.kind = BandKind::Title;
    title.name = QStringLiteral("Title");
    title.height = 12;
    TReportComponent caption = textComponent(ComponentKind::Text, QStringLiteral("Caption"), QRectF(0, 0, width, 9),
                                             m_printout.title, Qt::AlignHCenter, true);
    caption.font.points = 14;
    if (style.titleColour.isValid())
        caption.colour = style.titleColour;
    if (style.titleBand.isValid())
        caption.fill = style.titleBand;
    title.components.append(caption);
    t.bands.append(title);

    // With a header line the captions and their rule move down by 6: the band grows from 7 to 13
    // and the rule goes from 6 to 12.
    const double lineHeight = style.headerLine.isEmpty() ? 0 : 6;
    TReportBand header = cellsBand(BandKind::PageHeader, QStringLiteral("Captions"), 7 + lineHeight, lineHeight,
                                   [&](int i, const QRectF& r) {
        return textComponent(ComponentKind::Text, QStringLiteral("Caption%1").arg(i), r,
                             m_printout.columns[i].caption, m_printout.columns[i].alignment, true);
    });
    if (!style.headerLine.isEmpty())
        header.components.append(textComponent(ComponentKind::Text, QStringLiteral("HeaderLine"),
                                               QRectF(0, 0, width, 5), style.headerLine, Qt::AlignHCenter));
    header.components.append(rule(QStringLiteral("CaptionRule"), 6 + lineHeight, width));
    t.bands.append(header);

    // One row with a group is enough for the group bands; a list whose groups are all empty gets
    // none.
    const bool grouped = std::any_of(m_printout.rows.begin(), m_printout.rows.end(),
                                     [](const TGridPrintRow& r) { return !r.group.isEmpty(); });
    if (grouped) {
        TReportBand gh;
        gh.kind = BandKind::GroupHeader;
        gh.name = QStringLiteral("GroupHeader");
        gh.groupField = GroupField;
        gh.height = 7;
        gh.components.append(textComponent(ComponentKind::FieldText, QStringLiteral("GroupCaption"),
                                           QRectF(0.5, 1, width - 1, 5), GroupField, Qt::AlignLeft, true));
        t.bands.append(gh);
    }
    t.bands.append(cellsBand(BandKind::Detail, QStringLiteral("Detail"), 5, 0, [&](int i, const QRectF& r) {
        return textComponent(ComponentKind::FieldText, QStringLiteral("Cell%1").arg(i), r, cellField(i),
                             m_printout.columns[i].alignment);
    }));
    if (grouped && !m_printout.groupSummaries.isEmpty()) {
        // The text is left empty for the constructor's handlers, which are tied to these
        // components by the name GroupSummary and the column number; rename both together.
        TReportBand gf = cellsBand(BandKind::GroupFooter, QStringLiteral("GroupFooter"), 7, 1, [&](int i, const QRectF& r) {
            return textComponent(ComponentKind::Text, QStringLiteral("GroupSummary%1").arg(i), r, {},
                                 m_printout.columns[i].alignment, true);
        });
        gf.groupField = GroupField;
        t.bands.append(gf);
    }
    const bool footers = std::any_of(m_printout.columns.begin(), m_printout.columns.end(),
                                     [](const TGridPrintColumn& c) { return !c.footer.isEmpty(); });
    if (footers) {
        // One footer text is enough to bring the band; columns without one print an empty cell.
        // The cells start at 1.5 to clear the rule at 0.5.
        TReportBand s = cellsBand(BandKind::Summary, QStringLiteral("Footers"), 8, 1.5, [&](int i, const QRectF& r) {
            return textComponent(ComponentKind::Text, QStringLiteral("Footer%1").arg(i), r, m_printout.columns[i].footer,
                                 m_printout.columns[i].alignment, true);
        });
        s.components.append(rule(QStringLiteral("FooterRule"), 0.5, width));
        t.bands.append(s);
    }
    TReportBand foot;
    foot.kind = BandKind::PageFooter;
    foot.name = QStringLiteral("PageFooter");
    foot.height = 8;
    TReportComponent date = textComponent(ComponentKind::SystemValue, QStringLiteral("PrintDate"), QRectF(0, 2, 60, 5), {},
                                          Qt::AlignLeft);
    date.system = SystemValueKind::PrintDate;
    // The box ends at the right margin: on a width of 190 it runs from 130 to 190.
    TReportComponent page = textComponent(ComponentKind::SystemValue, QStringLiteral("PageNo"),
                                          QRectF(width - 60, 2, 60, 5), {}, Qt::AlignRight);
    page.system = SystemValueKind::PageNofM;
    foot.components = {rule(QStringLiteral("PageRule"), 1, width), date, page};
    t.bands.append(foot);
    return t;
}

} // namespace hlm::report
