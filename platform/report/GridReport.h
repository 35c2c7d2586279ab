#pragma once

#include "platform/db/MemTable.h"
#include "platform/report/Report.h"

#include <QColor>
#include <QHash>
#include <QMarginsF>
#include <optional>
#include <QList>
#include <QString>
#include <QStringList>

namespace hlm::report {

// What a list shows, as texts: its columns in the order shown, its rows in the
// order shown (each with the caption of its group when the list is grouped),
// the summaries of each group and the footer under each column.
struct TGridPrintColumn {
    QString caption;
    int width = 100; // on screen; columns share the page in proportion
    Qt::Alignment alignment = Qt::AlignLeft;
    QString footer;
};
struct TGridPrintRow {
    QStringList cells;
    QString group;
};
// How a printed list looks beyond its rows; every part optional.
struct TGridPrintStyle {
    bool landscape = false;
    QColor titleColour;   // invalid: black
    QColor titleBand;     // invalid: no band behind the title
    QString documentName; // the print job's caption; empty: the title
    QString headerLine;   // a line in the middle at the top of every page; empty: none
    std::optional<QMarginsF> margins; // millimetres
};
struct TGridPrintout {
    QString title;
    TGridPrintStyle style;
    QList<TGridPrintColumn> columns;
    QList<TGridPrintRow> rows;
    QHash<QString, QStringList> groupSummaries; // by group caption, a text per column
    bool landscape = false;
};

// The report that prints a list: the title on the first page, the captions at
// the top of every page, the rows under their group headings with each group's
// summaries after it, the footer row at the end, and the print date and
// page N of M at the foot of every page. Print it as any report: to the
// preview, a PDF file or the printer.
class TGridReport {
public:
    explicit TGridReport(TGridPrintout printout);
    TGridReport(const TGridReport&) = delete;
    TGridReport& operator=(const TGridReport&) = delete;

    TReport& Report() { return m_report; }

private:
    TReportTemplate layout() const;
    TGridPrintout m_printout;
    TMemTable m_rows;
    TReport m_report;
};

} // namespace hlm::report

namespace hlm {
class TGrid;
}

namespace hlm::report {

// What the grid shows, as texts: its visible columns left to right (captions,
// widths, alignment, footers), every row it can read in its order, under its
// group rows as the grid shows them (summaries included) when grouped. Tick and
// boolean cells print a tick.
TGridPrintout GridPrintout(TGrid& grid, const QString& title, bool landscape = false);

// Prints what the grid shows under a title to a device: the preview, a PDF file
// (pdfFile) or the printer.
void PrintGrid(TGrid& grid, const QString& title, TDeviceType device, const QString& pdfFile = {},
               QWidget* owner = nullptr, bool landscape = false);
// The same in a style of its own (landscape, coloured title band, page header line...).
void PrintGrid(TGrid& grid, const QString& title, const TGridPrintStyle& style, TDeviceType device,
               const QString& pdfFile = {}, QWidget* owner = nullptr);

// Lets every list print itself from its context menu, to the preview (whose
// Print goes through the print dialog).
void InstallGridPrinting();

} // namespace hlm::report
