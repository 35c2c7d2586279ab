/*
 * Holds the program's current printer runner in g_current, with the print dialog standing in while
 * that is null; the PDF runner puts itself there for its lifetime.
 */
#include "PrinterRunner.h"

#include "DialogRunner.h"

#include <QPrintDialog>
#include <QPrinter>

namespace hlm {

namespace {

class DialogPrinterRunner : public PrinterRunner {
public:
    bool choose(QPrinter& printer, QWidget* parent) override
    {
        QPrintDialog dlg(&printer, parent);
        return RunModal(dlg) == QDialog::Accepted;
    }
};

DialogPrinterRunner g_dialogRunner;
PrinterRunner* g_current = nullptr;

} // namespace

PrinterRunner& PrinterRunner::current()
{
    return g_current ? *g_current : g_dialogRunner;
}

PrinterRunner* PrinterRunner::install(PrinterRunner* runner)
{
    PrinterRunner* previous = g_current;
    g_current = runner;
    return previous;
}

PdfPrinterRunner::PdfPrinterRunner(const QString& pdfFile) : m_file(pdfFile)
{
    m_previous = install(this);
}

PdfPrinterRunner::~PdfPrinterRunner()
{
    // Puts back the runner found at construction, so nested runners must end in reverse order of
    // creation.
    install(m_previous);
}

bool PdfPrinterRunner::choose(QPrinter& printer, QWidget*)
{
    // A refusal leaves the printer untouched and the count unchanged.
    if (!m_accept)
        return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_file);
    ++m_prints;
    return true;
}

} // namespace hlm
