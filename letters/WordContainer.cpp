/*
 * Keeps a .docx on disk as the only copy of the document and shows it as a PDF made by the office
 * suite. Operations read the package from the file, alter it and write it back, so they build on
 * whatever was last saved there. Changes on disk come through the watcher and the settle timer to
 * fileTouched, which lays the pages out again once the document is active. Two hashes steer this:
 * m_savedHash answers IsModified, m_laidOutHash tells whether the pages shown still match the
 * file. A document must be loaded first, and ActivateDocument turns on the layout that follows
 * changes.
 */
#include "letters/WordContainer.h"

#include "letters/WordContainerRules.h"
#include "platform/system/OfficeConverter.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/PrinterRunner.h"
#include "shell/common/InstalledSoftware.h"
#include "shell/data/DocConvert.h"
#include "shell/data/HWFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

namespace hlm::letters {

namespace {

// One launcher shared by all containers. While it is empty, EditDocument starts the program itself
// through startDetached.
TWordContainer::Launcher& launcher()
{
    static TWordContainer::Launcher current;
    return current;
}

bool startDetached(const QString& program, const QStringList& arguments, QString* error)
{
    // A detached process lives on after this program ends. True says only that it started, not
    // that it opened the document.
    if (QProcess::startDetached(program, arguments))
        return true;
    if (error)
        *error = QStringLiteral("%1 could not be started.").arg(program);
    return false;
}

QString officeProgramOrThrow()
{
    const QString program = LibreOfficeProgram();
    if (program.isEmpty())
        throw EWordContainer(OfficeMissingText().toStdString());
    return program;
}

} // namespace

TWordContainer::Launcher TWordContainer::SetLauncher(Launcher l)
{
    // The old launcher is handed back so that the caller can put it in again afterwards. An empty
    // one restores the real start.
    Launcher previous = std::move(launcher());
    launcher() = std::move(l);
    return previous;
}

TWordContainer::TWordContainer(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("WordContainer"));
    m_pages = new QPdfDocument(this);
    m_view = new QPdfView(this);
    m_view->setObjectName(QStringLiteral("WordPages"));
    m_view->setDocument(m_pages);
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_watcher = new QFileSystemWatcher(this);
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    // Each event restarts the 400 ms, so a burst of writes and renames leads to one fileTouched,
    // after the last of them.
    m_settle->setInterval(400);
    // Writer writes a new file and renames it over the old one: the folder tells.
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { m_settle->start(); });
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_settle->start(); });
    connect(m_settle, &QTimer::timeout, this, &TWordContainer::fileTouched);
}

// Defined here because the header only declares QTemporaryDir, and destroying m_work needs the
// complete type.
TWordContainer::~TWordContainer() = default;

// The file is parsed before any member changes, so a throw leaves the previous document in place.
// After a load the container is inactive and shows no pages until ActivateDocument.
void TWordContainer::LoadFromFile(const QString& fileName)
{
    QString error;
    if (!OoxmlPackage::fromFile(fileName, &error))
        throw EWordContainer(QStringLiteral("Error loading %1: %2").arg(fileName, error).toStdString());
    m_document = fileName;
    m_savedHash = fileHash();
    m_laidOutHash.clear();
    m_active = false;
    m_pages->close();
    watch();
}

void TWordContainer::SetCurrentDocFile(const QString& fileName)
{
    try {
        LoadFromFile(fileName);
    } catch (const std::exception&) {
        m_document.clear();
        m_savedHash.clear();
        m_pages->close();
        if (!fileName.isEmpty())
            ShowMessageDlg(this, QStringLiteral("Error loading ") + fileName, mtError, {mbOK});
    }
}

void TWordContainer::watch()
{
    // The lists are checked first because removePaths warns when given an empty one.
    if (!m_watcher->files().isEmpty())
        m_watcher->removePaths(m_watcher->files());
    if (!m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
    if (m_document.isEmpty())
        return;
    m_watcher->addPath(m_document);
    m_watcher->addPath(QFileInfo(m_document).absolutePath());
}

// Empty when there is no document or the file cannot be opened. Callers take that as "not known",
// not as a change.
QByteArray TWordContainer::fileHash() const
{
    QFile f(m_document);
    if (m_document.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result();
}

void TWordContainer::fileTouched()
{
    if (m_document.isEmpty())
        return;
    // A rename drops the file from the watch.
    if (!m_watcher->files().contains(m_document) && QFileInfo::exists(m_document))
        m_watcher->addPath(m_document);
    // The folder watch also fires for other files, and for this container's own writes. The hash
    // lets only content through that is not yet laid out, and skips a moment when the file cannot
    // be read.
    const QByteArray now = fileHash();
    if (now.isEmpty() || now == m_laidOutHash)
        return;
    // Sent before the layout, so listeners still find the old pages here; DocumentLaidOut follows
    // when the new ones are in.
    emit FileChanged();
    if (m_active) {
        // This runs from the timer, and an exception must not escape into Qt's event loop, so the
        // reason is shown instead.
        try {
            layout();
        } catch (const std::exception& e) {
            ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK});
        }
    }
}

void TWordContainer::ActivateDocument()
{
    if (m_document.isEmpty())
        return;
    layout();
    // Set only after layout() returns, so a failed first layout leaves the container inactive.
    // Between BeginUpdate and EndUpdate layout() merely notes the request, and EndUpdate then
    // carries it out.
    m_active = true;
}

void TWordContainer::layout()
{
    if (m_updates > 0) {
        m_pending = true;
        return;
    }
    const QString program = officeProgramOrThrow();
    // A work folder of its own: the PDF shown stays readable while the next is made.
    auto work = std::make_unique<QTemporaryDir>(MyTempFolder() + QStringLiteral("pages-XXXXXX"));
    if (!work->isValid())
        throw EWordContainer("No work folder for the document's pages in the temporary folder");
    const QString pdf = QDir(work->path()).filePath(QStringLiteral("pages.pdf"));
    // Taken before the conversion on purpose. If Writer saves while it runs, the recorded hash is
    // the older one, and the next fileTouched sees a difference and lays out again.
    const QByteArray hash = fileHash();
    QString error;
    if (!ConvertWithOffice(program, m_document, pdf, OfficeConversionTimeoutMs, &error))
        throw EWordContainer(error.toStdString());
    // Read before close(), which drops the pages and with them the reader's place. A failed
    // conversion has already thrown by now, so the old pages stay on view in that case.
    const int page = m_view->pageNavigator() ? m_view->pageNavigator()->currentPage() : 0;
    m_pages->close();
    if (m_pages->load(pdf) != QPdfDocument::Error::None)
        throw EWordContainer("The document's pages cannot be shown");
    // Replacing m_work deletes the previous work folder, which is why it waits until the new PDF
    // has been loaded from its own.
    m_work = std::move(work);
    m_laidOutHash = hash;
    // The place is restored only if that page still exists: from index 4 in a document that shrank
    // to 3 pages, the view does not jump.
    if (page > 0 && page < m_pages->pageCount())
        m_view->pageNavigator()->jump(page, {});
    emit DocumentLaidOut();
}

bool TWordContainer::IsModified() const
{
    if (m_document.isEmpty())
        return false;
    const QByteArray now = fileHash();
    // A file that cannot be read counts as unmodified.
    return !now.isEmpty() && now != m_savedHash;
}

void TWordContainer::MarkSaved()
{
    m_savedHash = fileHash();
}

void TWordContainer::BeginUpdate()
{
    ++m_updates;
}

void TWordContainer::EndUpdate()
{
    // Pairs may nest: after two BeginUpdate calls only the second EndUpdate lays out. A surplus
    // EndUpdate is ignored. m_pending is cleared before layout(), which can throw, and an inactive
    // document drops the request because ActivateDocument lays out anyway.
    if (m_updates > 0 && --m_updates == 0 && m_pending) {
        m_pending = false;
        if (m_active)
            layout();
    }
}

void TWordContainer::EditDocument()
{
    if (m_document.isEmpty())
        return;
    // Returns as soon as Writer has started; what the user saves there comes back through the
    // watcher. The absolute path keeps the file's name independent of the working folder.
    const QString program = officeProgramOrThrow();
    // Writer on the file, from an argument list: the file's name is never read as a command.
    const QStringList arguments = {QStringLiteral("--writer"), QStringLiteral("--norestore"), QStringLiteral("--nologo"),
                                   QFileInfo(m_document).absoluteFilePath()};
    QString error;
    const Launcher& start = launcher();
    if (!(start ? start(program, arguments, &error) : startDetached(program, arguments, &error)))
        throw EWordContainer(error.toStdString());
}

int TWordContainer::NoOfPages(bool) const
{
    // 0 until a PDF has been loaded, so also after LoadFromFile and before ActivateDocument.
    return m_pages->status() == QPdfDocument::Status::Ready ? m_pages->pageCount() : 0;
}

OoxmlPackage TWordContainer::readPackage() const
{
    QString error;
    std::optional<OoxmlPackage> p = OoxmlPackage::fromFile(m_document, &error);
    if (!p)
        throw EWordContainer(QStringLiteral("The document cannot be read: %1").arg(error).toStdString());
    // Moves the package out of the local optional; returning *p would copy it.
    return std::move(*p);
}

void TWordContainer::writePackage(const OoxmlPackage& package)
{
    QString error;
    if (!package.saveFile(m_document, &error))
        throw EWordContainer(QStringLiteral("The document cannot be written: %1").arg(error).toStdString());
}

// The round trip behind the document operations. If op throws, nothing is written. While active,
// each call costs a full office conversion, so several in a row belong between BeginUpdate and
// EndUpdate.
template <class Op>
void TWordContainer::change(Op op)
{
    if (m_document.isEmpty())
        throw EWordContainer("There is no document");
    OoxmlPackage package = readPackage();
    op(package);
    writePackage(package);
    if (m_active)
        layout();
}

QVariant TWordContainer::GetCustomProperty(const QString& name) const
{
    try {
        // The namespace must be spelled out, since the member of the same name hides the free
        // function. The same holds for the other operations below.
        return letters::GetCustomProperty(readPackage(), name);
    } catch (const std::exception&) {
        throw EWordContainer(QStringLiteral("Error getting custom property: \"%1\"").arg(name).toStdString());
    }
}

// Goes round change(), so no layout runs in this call. Any failure, whether in reading, setting or
// writing, reaches the caller as one message naming the property.
void TWordContainer::SetCustomProperty(const QString& name, const QVariant& value)
{
    try {
        OoxmlPackage package = readPackage();
        letters::SetCustomProperty(package, name, value);
        writePackage(package);
    } catch (const std::exception&) {
        throw EWordContainer(QStringLiteral("Error setting custom property: \"%1\"").arg(name).toStdString());
    }
}

void TWordContainer::AddCustomProperty(const QString& name, const QVariant& value, int propertyType)
{
    try {
        OoxmlPackage package = readPackage();
        letters::AddCustomProperty(package, name, value, propertyType);
        writePackage(package);
    } catch (const std::exception&) {
        throw EWordContainer(QStringLiteral("Error creating custom property: \"%1\"").arg(name).toStdString());
    }
}

void TWordContainer::DeleteCustomProperty(const QString& name)
{
    try {
        OoxmlPackage package = readPackage();
        letters::DeleteCustomProperty(package, name);
        writePackage(package);
    } catch (const std::exception&) {
        throw EWordContainer(QStringLiteral("Error deleting custom property: \"%1\"").arg(name).toStdString());
    }
}

void TWordContainer::ReplaceAllDocument(const QString& oldString, const QString& newString)
{
    change([&](OoxmlPackage& p) { letters::ReplaceAllDocument(p, oldString, newString); });
}

void TWordContainer::SetMargins(int sectionNumber, double left, double top, double right, double bottom, double hdrDist,
                                double ftrDist)
{
    change([&](OoxmlPackage& p) { letters::SetMargins(p, sectionNumber, left, top, right, bottom, hdrDist, ftrDist); });
}

void TWordContainer::FirstPageHeaderFooter(int sectionNumber, bool different)
{
    change([&](OoxmlPackage& p) { letters::FirstPageHeaderFooter(p, sectionNumber, different); });
}

void TWordContainer::SetSectionHeaderFooter()
{
    change([](OoxmlPackage& p) { letters::SetSectionHeaderFooter(p); });
}

void TWordContainer::RestartSectionNumbering(int sectionNumber)
{
    change([&](OoxmlPackage& p) { letters::RestartSectionNumbering(p, sectionNumber); });
}

void TWordContainer::LinkHFtoPrevious(bool sameAs)
{
    change([&](OoxmlPackage& p) { letters::LinkHFtoPrevious(p, sameAs); });
}

void TWordContainer::AddNewSection()
{
    change([](OoxmlPackage& p) { letters::AddNewSection(p); });
}

void TWordContainer::AppendDocument(const QString& fileName)
{
    QString error;
    // Read before change() starts, so an unreadable file leaves the current document untouched.
    const std::optional<OoxmlPackage> other = OoxmlPackage::fromFile(fileName, &error);
    if (!other)
        throw EWordContainer(QStringLiteral("Error loading %1: %2").arg(fileName, error).toStdString());
    change([&](OoxmlPackage& p) { letters::AppendDocument(p, *other); });
}

void TWordContainer::MakeNewDocument()
{
    const QString file = UniqueTempFileName(QStringLiteral("Document"), QStringLiteral("docx"));
    QString error;
    if (!NewDocumentPackage().saveFile(file, &error))
        throw EWordContainer(error.toStdString());
    // Remembered first because LoadFromFile clears m_active; a container that was showing pages
    // then shows the new document's.
    const bool active = m_active;
    LoadFromFile(file);
    if (active)
        ActivateDocument();
}

void TWordContainer::SaveDocumentAs(const QString& fileName)
{
    const QString format = QFileInfo(fileName).suffix().toLower();
    if (format == QLatin1String("docx")) {
        writePackage(readPackage()); // checks the document can be read first
        QFile::remove(fileName);
        if (!QFile::copy(m_document, fileName))
            throw EWordContainer(QStringLiteral("The document cannot be written to %1").arg(fileName).toStdString());
        // The path must change before the next two calls, as MarkSaved hashes m_document and
        // watch() follows it.
        m_document = fileName;
        MarkSaved();
        watch();
        return;
    }
    // Other extensions get a converted copy only; m_document and its saved hash stay as they are.
    ExportAs(fileName, format);
}

void TWordContainer::SaveAsRTF(const QString& fileName)
{
    ExportAs(fileName, QStringLiteral("rtf"));
}

// Converts the file as it is on disk now, independent of the pages shown, so it works without
// ActivateDocument. PrintDocToFile and SaveAsRTF rely on this too.
void TWordContainer::ExportAs(const QString& fileName, const QString& format)
{
    if (m_document.isEmpty())
        throw EWordContainer("There is no document");
    QString error;
    if (!ConvertWithOfficeTo(officeProgramOrThrow(), m_document, fileName, format, OfficeConversionTimeoutMs, &error))
        throw EWordContainer(error.toStdString());
}

bool TWordContainer::PrintDocument(int copies)
{
    // Printing draws from m_pages, which stay empty until a layout has been made.
    if (!m_active)
        ActivateDocument();
    QPrinter printer(QPrinter::HighResolution);
    printer.setCopyCount(std::max(1, copies));
    printer.setCollateCopies(CollateCopies);
    printer.setDocName(QFileInfo(m_document).fileName());
    if (!PrinterRunner::current().choose(printer, this))
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        throw EWordContainer("The printer cannot be used");
    for (int i = 0; i < m_pages->pageCount(); ++i) {
        // The painter begins on a fresh page; a newPage() before the first would put out a blank
        // sheet.
        if (i > 0)
            printer.newPage();
        const QRect target = painter.viewport();
        const QSizeF points = m_pages->pagePointSize(i);
        // The largest size of the page's shape that fits the printable area. A 595 x 842 point
        // page on 4960 x 7016 dots is bound by the height and becomes 4958 x 7016. Rendering at
        // just that size spares a second scaling when drawn.
        const QSize size = points.scaled(target.size(), Qt::KeepAspectRatio).toSize();
        painter.drawImage(QRect(target.topLeft(), size), m_pages->render(i, size));
    }
    painter.end();
    return true;
}

void TWordContainer::PrintDocToFile(const QString& fileName)
{
    ExportAs(fileName, QStringLiteral("pdf"));
}

} // namespace hlm::letters
