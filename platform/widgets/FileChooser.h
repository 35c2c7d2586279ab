#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace hlm {

// Every file choice of the program ("save as" and open) goes through the
// installed chooser, so that tests can choose without a person at the keyboard.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    // The chosen file name; empty when the user cancelled. filter is Qt's
    // ("PDF Files (*.pdf)"); defaultSuffix is added to a name typed without one.
    virtual QString saveFileName(QWidget* owner, const QString& caption, const QString& fileName,
                                 const QString& filter, const QString& defaultSuffix) = 0;
    // An existing file to open; empty when the user cancelled.
    virtual QString openFileName(QWidget* owner, const QString& caption, const QString& folder,
                                 const QString& filter) = 0;

    static FileChooser& current();
    // Installs a chooser (nullptr: the real one again); returns the one it replaces.
    static FileChooser* install(FileChooser* chooser);
};

QString ChooseSaveFileName(QWidget* owner, const QString& caption, const QString& fileName, const QString& filter,
                           const QString& defaultSuffix);
QString ChooseOpenFileName(QWidget* owner, const QString& caption, const QString& folder, const QString& filter);

// Test double: answers from a list, then cancels. It installs itself while it lives.
class ScriptedFileChooser final : public FileChooser {
public:
    ScriptedFileChooser();
    ~ScriptedFileChooser() override;
    ScriptedFileChooser(const ScriptedFileChooser&) = delete;
    ScriptedFileChooser& operator=(const ScriptedFileChooser&) = delete;

    QString saveFileName(QWidget* owner, const QString& caption, const QString& fileName, const QString& filter,
                         const QString& defaultSuffix) override;
    QString openFileName(QWidget* owner, const QString& caption, const QString& folder,
                         const QString& filter) override;

    QList<QString> answers;   // taken in order
    QList<QString> offered;   // the file names offered, one per question

private:
    FileChooser* m_previous = nullptr;
};

} // namespace hlm
