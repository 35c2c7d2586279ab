/*
 * Lays a letter out on pages and paints it to a PDF file or a printer. LetterPrintJob::add sets
 * the device's page, lays out the body as one long text broken at the body's height, and paints it
 * page by page with header and footer; one painter serves the letters of a job until finish() ends
 * it. PaintLetter, WriteLetterPDF and PrintLetter go through that class, while LetterPageCount
 * shares its page setup and body layout but paints nothing.
 */
#include "platform/report/LetterLayout.h"

#include "platform/text/HWText.h"
#include "platform/text/LetterDocument.h"
#include "platform/widgets/PrinterRunner.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextFrame>
#include <memory>

namespace hlm {

namespace {

constexpr double TwipsPerInch = 1440.0;
// The gap between the body and the header or footer.
constexpr int HeaderGapTwips = 144;

QString withPageNumbers(const QString& html, int page, int pages)
{
    // The lazy match stops at the first closing tag, so two fields on a line stay apart. On page 2
    // of 5 a "page" field becomes 2 and a "pages" field 5.
    static const QRegularExpression field(
        QStringLiteral("<a\\s+href=\"pagefield:(page|pages)\"[^>]*>.*?</a>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return ReplaceMatches(html, field, [&](const QRegularExpressionMatch& m) -> std::optional<QString> {
        return QString::number(m.captured(1).compare(QLatin1String("page"), Qt::CaseInsensitive) == 0 ? page : pages);
    });
}

std::unique_ptr<QTextDocument> prepared(const QTextDocument& source, QPaintDevice& device, double width)
{
    // The clone takes the device's metrics and the width, so the letter's own document stays
    // unchanged. Its margin is zero because the geometry already holds the margins.
    std::unique_ptr<QTextDocument> doc(source.clone());
    doc->documentLayout()->setPaintDevice(&device);
    doc->setDocumentMargin(0);
    doc->setTextWidth(width);
    return doc;
}

struct Geometry {
    double scale = 1; // device units per twip
    QRectF body;      // in device units
    double pageWidth = 0;
    double pageHeight = 0;
};

Geometry setUpPage(const LetterDocument& letter, QPagedPaintDevice& device)
{
    const LetterPageSetup& p = letter.page;
    device.setPageLayout(QPageLayout(QPageSize(QSizeF(p.widthTwips / TwipsPerInch, p.heightTwips / TwipsPerInch), QPageSize::Inch),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    device.setPageMargins(QMarginsF(0, 0, 0, 0));
    Geometry g;
    // At 1200 dpi a twip is 1200 / 1440 = 0.833 units, so a margin of 1440 twips takes 1200 units.
    g.scale = device.logicalDpiX() / TwipsPerInch;
    g.pageWidth = p.widthTwips * g.scale;
    g.pageHeight = p.heightTwips * g.scale;
    g.body = QRectF(p.marginLeft * g.scale, p.marginTop * g.scale, (p.widthTwips - p.marginLeft - p.marginRight) * g.scale,
                    (p.heightTwips - p.marginTop - p.marginBottom) * g.scale);
    return g;
}

std::unique_ptr<QTextDocument> bodyLayout(const LetterDocument& letter, QPagedPaintDevice& device, const Geometry& g)
{
    auto doc = prepared(letter.body(), device, g.body.width());
    // The page size is the body area, not the sheet, so the text engine breaks pages where the
    // body ends.
    doc->setPageSize(g.body.size());
    return doc;
}

void paintBand(QPainter& painter, const QString& html, QPaintDevice& device, const Geometry& g, bool header)
{
    QTextDocument source;
    SetDocumentHtml(source, html);
    auto doc = prepared(source, device, g.body.width());
    const double height = doc->size().height();
    const double gap = HeaderGapTwips * g.scale;
    // The header's lower edge stays one gap above the body, so a taller header grows upwards until
    // it meets the sheet's top. With the body at 1200, a gap of 120 and a height of 200 it starts
    // at 880.
    const double top = header ? std::max(0.0, g.body.top() - gap - height) : g.body.bottom() + gap;
    painter.save();
    painter.translate(g.body.left(), top);
    doc->drawContents(&painter, QRectF(0, 0, g.body.width(), height));
    painter.restore();
}

} // namespace

LetterPrintJob::LetterPrintJob(QPagedPaintDevice& device) : m_device(device) {}

LetterPrintJob::~LetterPrintJob()
{
    // The result is lost here, so a caller who needs it calls finish() first. The device must
    // still exist at this point.
    finish();
}

bool LetterPrintJob::add(const LetterDocument& letter)
{
    // Must come before begin() or newPage(), the points at which a paged device takes up a new
    // page size.
    const Geometry g = setUpPage(letter, m_device);
    auto doc = bodyLayout(letter, m_device, g);
    const int pages = std::max(1, doc->pageCount());
    if (!m_painter) {
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(&m_device)) {
            m_painter.reset();
            return false;
        }
    } else if (!m_device.newPage()) {
        return false;
    }
    QPainter& painter = *m_painter;
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !m_device.newPage())
            return false;
        if (!letter.headerHtml.isEmpty())
            paintBand(painter, withPageNumbers(letter.headerHtml, page + 1, pages), m_device, g, true);
        painter.save();
        // The body is one tall strip, moved up by a body height per page. With a height of 12000
        // and the top at 1200, the third page moves by 1200 - 24000 = -22800, which puts strip
        // position 24000 at 1200. The clip holds back lines of the neighbouring pages.
        painter.translate(g.body.left(), g.body.top() - page * g.body.height());
        const QRectF view(0, page * g.body.height(), g.body.width(), g.body.height());
        painter.setClipRect(view);
        doc->drawContents(&painter, view);
        painter.restore();
        if (!letter.footerHtml.isEmpty())
            paintBand(painter, withPageNumbers(letter.footerHtml, page + 1, pages), m_device, g, false);
    }
    // Counted once the whole letter is painted, so a letter that failed part-way adds nothing.
    m_pages += pages;
    return true;
}

bool LetterPrintJob::finish()
{
    // With no painter open the answer rests on the page count: false for a job that painted
    // nothing.
    if (!m_painter)
        return m_pages > 0;
    const bool ended = m_painter->end();
    m_painter.reset();
    return ended;
}

int PaintLetter(const LetterDocument& letter, QPagedPaintDevice& device)
{
    LetterPrintJob job(device);
    if (!job.add(letter))
        return -1;
    return job.finish() ? job.pages() : -1;
}

int LetterPageCount(const LetterDocument& letter)
{
    QBuffer scratch;
    QPdfWriter writer(&scratch);
    // The same resolution as in WriteLetterPDF, so that the count matches the pages of the PDF.
    writer.setResolution(1200);
    const Geometry g = setUpPage(letter, writer);
    return std::max(1, bodyLayout(letter, writer, g)->pageCount());
}

bool WriteLetterPDF(const LetterDocument& letter, const QString& pdfFile, QString* error)
{
    {
        QPdfWriter writer(pdfFile);
        writer.setResolution(1200);
        writer.setCreator(QStringLiteral("Hollowmere"));
        if (PaintLetter(letter, writer) > 0)
            return true;
    }
    if (error)
        *error = QStringLiteral("The letter could not be written to \"%1\".").arg(QFileInfo(pdfFile).fileName());
    return false;
}

bool PrintLetter(const LetterDocument& letter, QWidget* parent, QString* error)
{
    // Cleared first, so that the empty text tells a cancelled choice from a failure.
    if (error)
        error->clear();
    QPrinter printer(QPrinter::HighResolution);
    if (!PrinterRunner::current().choose(printer, parent))
        return false;
    if (PaintLetter(letter, printer) > 0)
        return true;
    if (error)
        *error = QStringLiteral("The letter could not be printed on \"%1\".")
                     .arg(printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName());
    return false;
}

} // namespace hlm
