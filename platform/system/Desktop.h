#pragma once

#include <QList>
#include <QUrl>
#include <memory>

class QProcess;

namespace hlm {

// Hands addresses to the desktop: web pages to the system browser, "mailto:"
// links to the mail program. Only http, https and mailto addresses are passed
// on, so a stored or typed text can never start a program or open a file.
class DesktopLauncher {
public:
    virtual ~DesktopLauncher() = default;
    virtual bool openUrl(const QUrl& url) = 0;
    // Hands a document file to the program that shows it. True when handed
    // over; process then holds the program started for it, to be waited for,
    // or stays empty when nothing can be waited for. The system desktop starts
    // its opener (xdg-open) and, when that cannot start, the desktop's own call.
    virtual bool startDocument(const QString& path, std::unique_ptr<QProcess>& process);

    // The launcher in use; with nothing installed, the real desktop.
    static DesktopLauncher& current();
    // Installs a launcher (nullptr: the real one again); returns the one it replaces.
    static DesktopLauncher* install(DesktopLauncher* launcher);
};

// True for the addresses the desktop may be given.
bool IsOpenableUrl(const QUrl& url);
// Opens an openable address through the current launcher; false otherwise.
bool OpenDesktopUrl(const QUrl& url);
// "mailto:" and the address; false when it is not a plain mail address.
bool OpenMailTo(const QString& address);
// Opens a page of the program's own local HTML (the help) in the browser:
// only an existing ".html" or ".htm" file, whose path the program made itself.
bool OpenLocalHtmlPage(const QString& file);

// True for a file the desktop may open with its associated program: an
// existing regular file, not marked executable, whose extension is one of
// the document and picture types (PDF, word-processor, spreadsheet, text,
// mail and image files). Programs, scripts, web pages and archives never are.
bool IsOpenableDocument(const QString& path);
// Opens such a file through the current launcher; false otherwise.
bool OpenDocumentFile(const QString& path);
// Opens such a file and waits until the program started for it ends, at most
// limitMs, with the events of the windows going on (user input held back).
// The program is left running when the limit passes.
enum class TOpenWait { Ended, TimedOut, NotOpened };
TOpenWait OpenDocumentAndWait(const QString& path, int limitMs);

// Test double: keeps what it is given. It installs itself while it lives.
class RecordingDesktopLauncher final : public DesktopLauncher {
public:
    RecordingDesktopLauncher();
    ~RecordingDesktopLauncher() override;
    RecordingDesktopLauncher(const RecordingDesktopLauncher&) = delete;
    RecordingDesktopLauncher& operator=(const RecordingDesktopLauncher&) = delete;

    bool openUrl(const QUrl& url) override;
    // Kept like an address; nothing to wait for.
    bool startDocument(const QString& path, std::unique_ptr<QProcess>& process) override;
    QList<QUrl> opened;

private:
    DesktopLauncher* m_previous = nullptr;
};

// True while a debugger is attached to this process.
bool DebuggerAttached();

} // namespace hlm
