#pragma once

#include "platform/db/Dataset.h"

#include <QList>
#include <QModelIndexList>
#include <QString>

class QAbstractItemModel;

namespace hlm {

// One column of an export, in the order written.
struct ExportColumn {
    int column = 0;  // the model's column
    QString caption; // the header; empty: the model's header text
    // How cells are written. ftString writes the text the list shows (pick-list
    // words, formatted texts); a number, money, date or boolean type writes the
    // typed value (Qt::EditRole) so a spreadsheet can calculate with it;
    // ftUnknown decides per cell from the value's own type.
    TFieldType type = ftUnknown;
};
using ExportColumns = QList<ExportColumn>;

// Columns for every model column in order, typed by the value of the first row.
ExportColumns exportColumnsOf(const QAbstractItemModel& model);

// Reads every row a model can still fetch (a list paged in from the database).
void fetchAllRows(QAbstractItemModel& model);

// Writes every row of the model (fetched to the end first), as the model orders
// and filters them, under a header row of captions. A text that a spreadsheet
// would take for a formula (it begins with =, +, -, @, a tab or a carriage
// return) is written so that it stays text. The file is replaced only when the
// whole export succeeded. Return the message for the user, or empty on success.
//
// CSV: UTF-8 with a byte-order mark, fields separated by commas and quoted as
// RFC 4180 says, CRLF line ends; dates as dd/mm/yyyy, money and numbers plain.
QString exportToCsv(QAbstractItemModel& model, const ExportColumns& columns, const QString& path);
// XLSX: numbers, money, dates and booleans as typed cells (money with a £
// format, dates as dd/mm/yyyy); every text is a string cell, never a formula.
QString exportToXlsx(QAbstractItemModel& model, const ExportColumns& columns, const QString& path,
                     const QString& sheetName = QStringLiteral("Sheet1"));

// The selected cells as the clipboard takes them: the rows that have a selected
// cell, in order, each with the columns that have a selected cell in any row.
struct ClipboardCells {
    QString text; // tab-separated, one line per row
    QString html; // the same as an HTML table
};
ClipboardCells selectionForClipboard(const QAbstractItemModel& model, const QModelIndexList& selected,
                                     const ExportColumns& columns);
// Puts them on the system clipboard (text and HTML).
void copySelectionToClipboard(const QAbstractItemModel& model, const QModelIndexList& selected,
                              const ExportColumns& columns);

// A text as it must be written so that a spreadsheet does not run it as a formula.
QString guardedSpreadsheetText(const QString& text);

} // namespace hlm
