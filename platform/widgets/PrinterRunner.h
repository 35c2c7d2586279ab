#pragma once

#include <QString>

class QPrinter;
class QWidget;

namespace hlm {

// Every print of a document chooses its printer through the installed runner,
// so that tests print without a person or a printer: the real runner shows
// the print dialog; the test double writes a PDF file instead.
class PrinterRunner {
public:
    virtual ~PrinterRunner() = default;
    // Sets the printer up; false when the user cancels.
    virtual bool choose(QPrinter& printer, QWidget* parent) = 0;

    static PrinterRunner& current();
    // Installs a runner (nullptr: the real one again) and returns the one it replaces.
    static PrinterRunner* install(PrinterRunner* runner);
};

// Test double: every print goes to the PDF file given. It installs itself while it lives.
class PdfPrinterRunner : public PrinterRunner {
public:
    explicit PdfPrinterRunner(const QString& pdfFile);
    ~PdfPrinterRunner() override;
    PdfPrinterRunner(const PdfPrinterRunner&) = delete;
    PdfPrinterRunner& operator=(const PdfPrinterRunner&) = delete;

    bool choose(QPrinter& printer, QWidget* parent) override;
    // The answer of the next prints: false stands for the user's Cancel.
    void setAccept(bool accept) { m_accept = accept; }
    int prints() const { return m_prints; }

private:
    QString m_file;
    bool m_accept = true;
    int m_prints = 0;
    PrinterRunner* m_previous = nullptr;
};

} // namespace hlm
