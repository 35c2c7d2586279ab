/*
 * Hands links, pages and documents to the desktop, after checking that each is of a kind allowed
 * to be opened. The opening functions go through DesktopLauncher::current(), so replacing the one
 * shared launcher pointer redirects them all. Web and mail links pass IsOpenableUrl; local files
 * have tests of their own and then go to the launcher directly, because IsOpenableUrl refuses file
 * links. OpenDocumentAndWait additionally holds on to the started process for a limited time.
 */
#include "Desktop.h"

#include "MailMessage.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTimer>

namespace hlm {

namespace {

class SystemDesktop final : public DesktopLauncher {
public:
    bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

// Null means the system desktop is used. The pointer does not own its launcher, so whoever
// installs one must keep it alive until another is put in its place.
DesktopLauncher* g_launcher = nullptr;

} // namespace

DesktopLauncher& DesktopLauncher::current()
{
    static SystemDesktop system;
    return g_launcher ? *g_launcher : system;
}

// Returns the launcher it replaces, null included, so that the caller can put it back later.
DesktopLauncher* DesktopLauncher::install(DesktopLauncher* launcher)
{
    DesktopLauncher* previous = g_launcher;
    g_launcher = launcher;
    return previous;
}

bool IsOpenableUrl(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return IsSendableMailAddress(url.path());
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool OpenDesktopUrl(const QUrl& url)
{
    return IsOpenableUrl(url) && DesktopLauncher::current().openUrl(url);
}

bool OpenMailTo(const QString& address)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // Setting the path, instead of parsing a joined text, keeps a "?" in the address part of the
    // path, where the address check sees it, instead of starting a query.
    url.setPath(address.trimmed());
    return OpenDesktopUrl(url);
}

bool OpenLocalHtmlPage(const QString& file)
{
    const QFileInfo info(file);
    const QString suffix = info.suffix().toLower();
    if (!info.isFile() || (suffix != QLatin1String("html") && suffix != QLatin1String("htm")))
        return false;
    return DesktopLauncher::current().openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool IsOpenableDocument(const QString& path)
{
    static const QStringList documentTypes = {
        QStringLiteral("pdf"),  QStringLiteral("doc"),  QStringLiteral("docx"), QStringLiteral("docm"),
        QStringLiteral("dot"),  QStringLiteral("dotx"), QStringLiteral("rtf"),  QStringLiteral("odt"),
        QStringLiteral("xls"),  QStringLiteral("xlsx"), QStringLiteral("xlsm"), QStringLiteral("ods"),
        QStringLiteral("csv"),  QStringLiteral("txt"),  QStringLiteral("log"),  QStringLiteral("msg"),
        QStringLiteral("eml"),  QStringLiteral("ppt"),  QStringLiteral("pptx"), QStringLiteral("odp"),
        QStringLiteral("bmp"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
        QStringLiteral("gif"),  QStringLiteral("tif"),  QStringLiteral("tiff")};
    const QFileInfo info(path);
    // isFile follows links, so links need their own test. Only the last suffix counts:
    // "list.pdf.sh" is judged as "sh" and refused.
    return info.isFile() && !info.isSymLink() && !info.isExecutable()
        && documentTypes.contains(info.suffix().toLower());
}

bool OpenDocumentFile(const QString& path)
{
    if (!IsOpenableDocument(path))
        return false;
    return DesktopLauncher::current().openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

RecordingDesktopLauncher::RecordingDesktopLauncher() : m_previous(DesktopLauncher::install(this)) {}

// Restores the launcher that was current at construction, so nested recorders must be destroyed in
// reverse order.
RecordingDesktopLauncher::~RecordingDesktopLauncher()
{
    DesktopLauncher::install(m_previous);
}

bool RecordingDesktopLauncher::openUrl(const QUrl& url)
{
    opened.append(url);
    return true;
}

// Leaves the process pointer empty, which makes OpenDocumentAndWait return Ended at once instead
// of waiting.
bool RecordingDesktopLauncher::startDocument(const QString& path, std::unique_ptr<QProcess>&)
{
    return openUrl(QUrl::fromLocalFile(path));
}

// On success through xdg-open the caller receives the process and owns it. If it has not started
// within 5000 ms, the document goes to openUrl instead and the pointer stays empty, so there is
// nothing to wait for.
bool DesktopLauncher::startDocument(const QString& path, std::unique_ptr<QProcess>& process)
{
    auto p = std::make_unique<QProcess>();
    p->setProgram(QStringLiteral("xdg-open"));
    p->setArguments({path});
    p->start();
    if (p->waitForStarted(5000)) {
        process = std::move(p);
        return true;
    }
    return openUrl(QUrl::fromLocalFile(path));
}

TOpenWait OpenDocumentAndWait(const QString& path, int limitMs)
{
    if (!IsOpenableDocument(path))
        return TOpenWait::NotOpened;
    std::unique_ptr<QProcess> process;
    if (!DesktopLauncher::current().startDocument(QFileInfo(path).absoluteFilePath(), process))
        return TOpenWait::NotOpened;
    if (!process || process->state() == QProcess::NotRunning)
        return TOpenWait::Ended;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(process.get(), &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    // A negative limit is raised to 0, which ends the wait at the loop's first timeout; it never
    // means waiting without limit.
    limit.start(std::max(0, limitMs));
    // The state is tested again after connecting, since a process already finished would not
    // signal again and the loop would run for the full limit. User input is held back during the
    // wait, while timers and process signals still arrive.
    if (process->state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (process->state() == QProcess::NotRunning)
        return TOpenWait::Ended;
    // Left to run: ending the process object here would end the program with it.
    QProcess* running = process.release();
    // After release nothing owns the object, so it deletes itself once the process finishes. The
    // local loop's own connection vanishes with the loop on return.
    QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
    return TOpenWait::TimedOut;
}

bool DebuggerAttached()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    while (!status.atEnd()) {
        const QByteArray line = status.readLine();
        if (line.startsWith("TracerPid:"))
            return line.mid(10).trimmed().toLongLong() != 0;
    }
    return false;
}

} // namespace hlm
