#pragma once

#include <QString>
#include <memory>

class QPagedPaintDevice;
class QPainter;
class QWidget;

namespace hlm {

class LetterDocument;

// The one layout of a letter onto pages, shared by every print and PDF: the
// body within the page's margins, broken into pages by the text engine; the
// header in the top margin and the footer in the bottom margin of every page,
// their page fields showing the page's number and the number of pages.
// Paints every page on the device (whose page size and margins it sets) and
// returns the number of pages, or -1 when the device cannot be painted on.
int PaintLetter(const LetterDocument& letter, QPagedPaintDevice& device);

// One print job of several letters, each beginning on a new page, in the one
// layout above. The job ends with finish() (or when it goes).
class LetterPrintJob {
public:
    explicit LetterPrintJob(QPagedPaintDevice& device);
    ~LetterPrintJob();
    LetterPrintJob(const LetterPrintJob&) = delete;
    LetterPrintJob& operator=(const LetterPrintJob&) = delete;
    // Paints the letter's pages; false when the device cannot be painted on.
    bool add(const LetterDocument& letter);
    bool finish();
    int pages() const { return m_pages; }

private:
    QPagedPaintDevice& m_device;
    std::unique_ptr<QPainter> m_painter;
    int m_pages = 0;
};

// The number of pages the letter takes.
int LetterPageCount(const LetterDocument& letter);

// Writes the letter as a PDF file; false with the reason in *error.
bool WriteLetterPDF(const LetterDocument& letter, const QString& pdfFile, QString* error);

// Prints the letter on the printer the user chooses (the printer runner);
// false with an empty *error when the user cancels, with the reason when
// printing fails.
bool PrintLetter(const LetterDocument& letter, QWidget* parent, QString* error);

} // namespace hlm
