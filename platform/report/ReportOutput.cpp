/*
 * Sends a report to a PDF file, a printer or the registered preview window. PDF and printer output
 * share one loop: a pager lays out a page, RenderPage draws it, and the same page object is filled
 * again. TReport::Print() picks the path from the device type, and AfterPrint runs only when a
 * printer or file output has succeeded.
 */
#include "ReportOutput.h"

#include "DialogRunner.h"
#include "HWMisc.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

namespace hlm::report {

namespace {

// A function-local static is built on first use, so a previewer registered during static
// initialisation elsewhere finds it ready.
Previewer& previewer()
{
    static Previewer p;
    return p;
}

constexpr int PdfDpi = 600;

QPageLayout pageLayoutOf(const TReportTemplate& t)
{
    return QPageLayout(QPageSize(t.paper), t.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Draws each page the pager makes on the device, beginning a new device page
// before each but the first.
template <class NewPage>
bool drawAll(TReport& report, QPainter& painter, double pxPerMM, NewPage newPage, const CancelCheck& cancelled)
{
    int pageCount = 0;
    // BeforePrint handlers run in this counting pass as well as in the drawing pass, so they must
    // give the same result both times or the printed count will not match the pages.
    if (ShowsPageCount(report.Template())) {
        TReportPager counter(report);
        TReportPage page;
        while (counter.NextPage(page)) {
            ++pageCount;
            if (cancelled && cancelled())
                return false;
        }
    }
    // The pager's constructor puts the master dataset back on its first row, which the counting
    // pass has left.
    TReportPager pager(report);
    TReportPage page;
    bool first = true;
    while (pager.NextPage(page)) {
        if (cancelled && cancelled())
            return false;
        // The device already has its first page once painting has begun; a new page here would
        // leave a blank sheet in front.
        if (!first && !newPage())
            return false;
        first = false;
        RenderPage(page, painter, pxPerMM, pageCount > 0 ? pageCount : pager.PagesMade());
    }
    // NextPage() returns false both at the end and after a cancel, so the pager is asked which it
    // was.
    return !pager.Cancelled();
}

} // namespace

QList<TReportPage> LayOutAll(TReport& report)
{
    QList<TReportPage> pages;
    TReportPager pager(report);
    TReportPage page;
    while (pager.NextPage(page))
        pages.append(page);
    return pages;
}

QString ReportText(TReport& report)
{
    const QList<TReportPage> pages = LayOutAll(report);
    QStringList texts;
    for (const auto& p : pages)
        texts.append(PageText(p, int(pages.size())));
    return texts.join(QStringLiteral("\n\f\n"));
}

bool ShowsPageCount(const TReportTemplate& layout)
{
    for (const auto& b : layout.bands)
        for (const auto& c : b.components)
            if (c.kind == ComponentKind::SystemValue
                && (c.system == SystemValueKind::PageCount || c.system == SystemValueKind::PageNofM))
                return true;
    return false;
}

bool WritePdf(TReport& report, const QString& fileName, const CancelCheck& cancelled)
{
    bool ok = false;
    {
        // The writer lives in its own scope so that the file is closed before it may be removed
        // below.
        QPdfWriter writer(fileName);
        writer.setResolution(PdfDpi);
        writer.setPageLayout(pageLayoutOf(report.Template()));
        writer.setTitle(report.DocumentName());
        writer.setCreator(QStringLiteral("Hollowmere"));
        QPainter painter;
        if (painter.begin(&writer)) {
            // 600 dpi / 25.4 gives about 23.6 pixels per millimetre, so a 210 mm wide page is
            // about 4,961 pixels across.
            ok = drawAll(report, painter, writer.resolution() / 25.4, [&] { return writer.newPage(); }, cancelled);
            // end() comes first in the expression so that painting is finished even when drawing
            // has failed.
            ok = painter.end() && ok;
        }
    }
    if (!ok)
        QFile::remove(fileName);
    return ok;
}

bool WritePdf(const QList<TReportPage>& pages, const QString& title, const QString& fileName)
{
    bool ok = false;
    {
        QPdfWriter writer(fileName);
        writer.setResolution(PdfDpi);
        // The first page's size holds for the whole file; an empty list gives one blank A4 page.
        const QSizeF size = pages.isEmpty() ? QSizeF(210, 297) : pages.first().sizeMM;
        writer.setPageLayout(QPageLayout(QPageSize(size, QPageSize::Millimeter), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Hollowmere"));
        QPainter painter;
        if (painter.begin(&writer)) {
            ok = true;
            for (int i = 0; i < pages.size() && ok; ++i) {
                if (i > 0)
                    ok = writer.newPage();
                RenderPage(pages[i], painter, writer.resolution() / 25.4, int(pages.size()));
            }
            ok = painter.end() && ok;
        }
    }
    if (!ok)
        QFile::remove(fileName);
    return ok;
}

bool PrintReport(TReport& report, QPrinter& printer, const CancelCheck& cancelled)
{
    printer.setPageLayout(pageLayoutOf(report.Template()));
    // Puts the origin at the paper's corner and not at the printable area's, because items are
    // placed from the paper's corner.
    printer.setFullPage(true);
    printer.setDocName(report.DocumentName());
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const bool ok = drawAll(report, painter, printer.resolution() / 25.4, [&] { return printer.newPage(); }, cancelled);
    return painter.end() && ok;
}

void RegisterPreviewer(Previewer p) { previewer() = std::move(p); }
void UnregisterPreviewer() { previewer() = nullptr; }
bool HasPreviewer() { return bool(previewer()); }

QString PrintFailedText(const QString& documentName, const QString& printerName)
{
    // The two-argument arg() replaces both places in one pass, so a "%2" within a document name
    // stays as it is.
    return printerName.isEmpty()
               ? QStringLiteral("'%1' could not be printed: no printer is available.").arg(documentName)
               : QStringLiteral("'%1' could not be printed on the printer '%2'.").arg(documentName, printerName);
}

bool PrintToPrinter(TReport& report, QWidget* owner, bool showDialog)
{
    QPrinter printer(QPrinter::HighResolution);
    if (showDialog) {
        QPrintDialog dialog(&printer, owner);
        if (RunModal(dialog) != QDialog::Accepted)
            return false;
    }
    if (PrintReport(report, printer))
        return true;
    ShowMessageDlg(owner, PrintFailedText(report.DocumentName(), printer.printerName()), mtError, {mbOK});
    return false;
}

void TReport::Print(QWidget* owner)
{
    switch (DeviceType) {
    case TDeviceType::Screen:
        if (previewer()) {
            // The preview path returns here without calling AfterPrint.
            previewer()(*this, owner);
            return;
        }
        [[fallthrough]];
    case TDeviceType::Printer:
        if (!PrintToPrinter(*this, owner, ShowPrintDialog))
            return;
        break;
    case TDeviceType::PDF:
        if (!WritePdf(*this, OutputFileName))
            return;
        break;
    }
    if (AfterPrint)
        AfterPrint(*this);
}

} // namespace hlm::report
