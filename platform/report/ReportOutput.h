#pragma once

#include "Report.h"

#include <QList>
#include <functional>

class QPrinter;
class QWidget;

namespace hlm::report {

// Every page of the report, laid out.
QList<TReportPage> LayOutAll(TReport& report);

// The report's pages as text (PageText), pages separated by a form feed line.
QString ReportText(TReport& report);

// Whether any page shows the page count, which is known only after the last page.
bool ShowsPageCount(const TReportTemplate& layout);

// Asked between pages; true stops the output.
using CancelCheck = std::function<bool()>;

// Writes the report to a PDF file (texts stay texts). When the layout shows the
// page count the pages are counted first and then drawn, so no page is kept in
// memory. False when cancelled or the file cannot be written; the file is then
// removed.
bool WritePdf(TReport& report, const QString& fileName, const CancelCheck& cancelled = {});
// Draws pages already laid out into a PDF file.
bool WritePdf(const QList<TReportPage>& pages, const QString& title, const QString& fileName);

// Prints the report on a printer set up by the caller.
bool PrintReport(TReport& report, QPrinter& printer, const CancelCheck& cancelled = {});

// The window that shows reports printed to the screen: shows the report
// modally and returns when the user closes it. The program registers its own
// at start-up; with none, reports printed to the screen go to the printer.
using Previewer = std::function<void(TReport& report, QWidget* owner)>;
void RegisterPreviewer(Previewer previewer);
void UnregisterPreviewer();
bool HasPreviewer();

// Sends the report to the printer: through the print dialog (shown by the
// dialog runner) when asked, else to the default printer. False when the
// user cancelled the dialog or printing failed; a failure is told to the user
// (PrintFailedText).
bool PrintToPrinter(TReport& report, QWidget* owner, bool showDialog);
QString PrintFailedText(const QString& documentName, const QString& printerName);

} // namespace hlm::report
