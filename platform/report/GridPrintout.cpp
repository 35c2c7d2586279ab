/*
 * Turns a grid on screen into a printed list. GridPrintout copies the visible columns and the rows
 * as texts into a TGridPrintout, and PrintGrid hands that to a TGridReport and prints it on the
 * chosen device. The report thus works from the copied texts and not from the grid.
 * InstallGridPrinting ties the same path to the grid's own print hook.
 */
#include "platform/widgets/Grid.h"
#include "platform/widgets/GridExport.h"
#include "platform/report/GridReport.h"

namespace hlm::report {

namespace {

// Text wins over a tick. A partly checked cell prints empty, as just Qt::Checked gives the mark.
QString cellText(const QAbstractItemModel& model, const QModelIndex& index)
{
    const QString text = model.data(index, Qt::DisplayRole).toString();
    if (!text.isEmpty())
        return text;
    const QVariant check = model.data(index, Qt::CheckStateRole);
    return check.isValid() && check.toInt() == Qt::Checked ? QStringLiteral("\u2713") : QString();
}

} // namespace

TGridPrintout GridPrintout(TGrid& grid, const QString& title, bool landscape)
{
    TGridPrintout p;
    p.title = title;
    p.landscape = landscape;
    p.style.landscape = landscape;
    TGridModel& model = *grid.Model();
    // Comes before the rows are counted below, so that rows not yet loaded are not left out of the
    // print.
    fetchAllRows(model);
    QList<int> shown;
    for (const QString& name : grid.VisibleColumnOrder()) {
        const int c = model.columnIndex(name);
        if (c < 0 || model.columns()[c].Kind == TGridColumnKind::ColourStrip)
            continue;
        const TGridColumn& def = model.columns()[c];
        TGridPrintColumn pc;
        pc.caption = model.headerData(c, Qt::Horizontal).toString();
        const int width = grid.View()->columnWidth(c);
        // A column without a width on screen takes its defined one, and so keeps a fair share of
        // the page.
        pc.width = width > 0 ? width : def.Width;
        pc.footer = grid.FooterText(name);
        shown.append(c);
        p.columns.append(pc);
    }
    auto rowOf = [&](int r, const QModelIndex& parent) {
        TGridPrintRow row;
        for (int c : shown)
            row.cells.append(cellText(model, model.index(r, c, parent)));
        return row;
    };
    // Grouped rows are children of top-level group rows and carry the caption as their group.
    // groupSummaries stays empty, since the caption already holds the summaries, so the report
    // adds no group footer.
    if (model.groupColumn() >= 0) {
        for (int g = 0; g < model.rowCount(); ++g) {
            const QModelIndex group = model.index(g, 0);
            // The group row as the list shows it, its summaries included.
            const QString caption = model.data(group, Qt::DisplayRole).toString();
            for (int r = 0; r < model.rowCount(group); ++r) {
                TGridPrintRow row = rowOf(r, group);
                row.group = caption;
                p.rows.append(row);
            }
        }
    } else {
        for (int r = 0; r < model.rowCount(); ++r)
            p.rows.append(rowOf(r, {}));
    }
    // Numbers stand right as the list shows them.
    for (int i = 0; i < shown.size(); ++i) {
        // The first data row speaks for the whole column; in a grouped model that is the first
        // child of the first group, as the top level holds group rows.
        const QModelIndex first = model.groupColumn() >= 0 && model.rowCount() > 0
                                       ? model.index(0, shown[i], model.index(0, 0))
                                       : model.index(0, shown[i]);
        const QVariant a = model.data(first, Qt::TextAlignmentRole);
        if (a.isValid())
            p.columns[i].alignment = Qt::Alignment(a.toInt()) & Qt::AlignHorizontal_Mask;
    }
    return p;
}

void PrintGrid(TGrid& grid, const QString& title, TDeviceType device, const QString& pdfFile, QWidget* owner,
               bool landscape)
{
    TGridPrintStyle style;
    style.landscape = landscape;
    PrintGrid(grid, title, style, device, pdfFile, owner);
}

void PrintGrid(TGrid& grid, const QString& title, const TGridPrintStyle& style, TDeviceType device,
               const QString& pdfFile, QWidget* owner)
{
    TGridPrintout p = GridPrintout(grid, title, style.landscape);
    // Replaces the style GridPrintout filled in; landscape was passed above, so both copies of the
    // flag agree.
    p.style = style;
    TGridReport printout(std::move(p));
    printout.Report().DeviceType = device;
    printout.Report().OutputFileName = pdfFile;
    printout.Report().Print(owner);
}

void InstallGridPrinting()
{
    TGrid::SetPrinter([](TGrid& grid, const QString& title, QWidget* owner) {
        PrintGrid(grid, title, TDeviceType::Screen, {}, owner);
    });
}

} // namespace hlm::report
