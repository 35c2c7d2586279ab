#pragma once

#include <QList>
#include <QString>
#include <QStringList>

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
    // Several existing files, in the order chosen; empty when the user cancelled.
    virtual QStringList openFileNames(QWidget* owner, const QString& caption, const QString& folder,
                                      const QString& filter) = 0;
    // An existing folder; empty when the user cancelled.
    virtual QString existingFolder(QWidget* owner, const QString& caption, const QString& folder) = 0;

    static FileChooser& current();
    // Installs a chooser (nullptr: the real one again); returns the one it replaces.
    static FileChooser* install(FileChooser* chooser);
};

QString ChooseSaveFileName(QWidget* owner, const QString& caption, const QString& fileName, const QString& filter,
                           const QString& defaultSuffix);
QString ChooseOpenFileName(QWidget* owner, const QString& caption, const QString& folder, const QString& filter);
QStringList ChooseOpenFileNames(QWidget* owner, const QString& caption, const QString& folder, const QString& filter);
QString ChooseFolder(QWidget* owner, const QString& caption, const QString& folder);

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
    // Takes one answer: its lines are the files chosen.
    QStringList openFileNames(QWidget* owner, const QString& caption, const QString& folder,
                              const QString& filter) override;
    QString existingFolder(QWidget* owner, const QString& caption, const QString& folder) override;

    QList<QString> answers;   // taken in order
    QList<QString> offered;   // the file names offered, one per question

private:
    FileChooser* m_previous = nullptr;
};

} // namespace hlm
