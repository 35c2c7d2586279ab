/*
 * Turns a help context number into an HTML page on disk and opens it. A request reaches the
 * handler set by InstallHelpFile, then ShowHelpPage, which asks PagePath for the file and shows a
 * message if nothing could be opened. Files are looked up at each request, so pages added while
 * the program runs are found.
 */
#include "shell/common/HelpFile.h"

#include "platform/system/Desktop.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace hlm {

const QString THelpFile::ContentsPage = QStringLiteral("index.html");

bool THelpFile::Installed() const
{
    // The empty folder is ruled out first, since QDir would take it as the current directory.
    return !m_folder.isEmpty() && QFileInfo(QDir(m_folder).filePath(ContentsPage)).isFile();
}

QString THelpFile::PagePath(int helpContext) const
{
    if (m_folder.isEmpty())
        return {};
    const QDir dir(m_folder);
    // The name is made of a number only, so a context can never name another file.
    if (helpContext > 0) {
        const QString page = dir.filePath(QStringLiteral("%1.html").arg(helpContext));
        if (QFileInfo(page).isFile())
            return page;
    }
    // Context 2299 without a 2299.html falls back to index.html. A context with its own page opens
    // it even when the contents page is absent.
    return Installed() ? dir.filePath(ContentsPage) : QString();
}

QString HelpFolderFor(const QString& localCopy, const QString& dataFolder)
{
    // A local copy wins without a check that it exists.
    if (!localCopy.isEmpty())
        return localCopy;
    return dataFolder.isEmpty() ? QString() : QDir(dataFolder).filePath(QStringLiteral("Help"));
}

QString NoHelpText(const QString& folder)
{
    QString text = QStringLiteral("No help is installed.");
    if (!folder.isEmpty())
        text += QStringLiteral(" The help pages belong in %1.").arg(QDir::toNativeSeparators(folder));
    return text;
}

bool ShowHelpPage(const THelpFile& help, int helpContext)
{
    const QString page = help.PagePath(helpContext);
    if (!page.isEmpty() && OpenLocalHtmlPage(page))
        return true;
    ShowMessageDlg(QApplication::activeWindow(), NoHelpText(help.Folder()), mtInformation, {mbOK});
    return false;
}

void InstallHelpFile(const QString& folder)
{
    // The handler holds its own THelpFile, so it stays usable after this function returns.
    SetHelpHandler([help = THelpFile(folder)](int helpContext) { ShowHelpPage(help, helpContext); });
}

} // namespace hlm
