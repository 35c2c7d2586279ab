#pragma once

#include <QString>

class QWidget;

namespace hlm {

// The installation's help: HTML pages in one folder, opened in the system
// browser. Each help context has its own page, "<context>.html" (2299.html for
// the first-run form); "index.html" holds the contents. A context without a
// page of its own opens the contents.
class THelpFile {
public:
    explicit THelpFile(QString folder) : m_folder(std::move(folder)) {}

    const QString& Folder() const { return m_folder; }
    // True when the folder holds the contents page.
    bool Installed() const;
    // The page to open for the context (0: the contents); empty when no help
    // is installed.
    QString PagePath(int helpContext) const;

    static const QString ContentsPage; // "index.html"

private:
    QString m_folder;
};

// The help folder of this start: the local copy when start-up made one, else
// "Help" in the data folder.
QString HelpFolderFor(const QString& localCopy, const QString& dataFolder);

// Said when there is no help to open.
QString NoHelpText(const QString& folder);

// Opens the help at the context's page through the desktop seam, or says
// plainly (message dialog, owned by the active window) that none is installed.
// False when nothing was opened.
bool ShowHelpPage(const THelpFile& help, int helpContext);

// Makes every help request of the program (help actions, Help buttons, F1)
// open pages of that folder.
void InstallHelpFile(const QString& folder);

} // namespace hlm
