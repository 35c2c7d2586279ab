/*
 * Puts file and folder questions to whichever chooser is installed. The free Choose functions ask
 * current(), which gives the installed object, or one system chooser built on QFileDialog when the
 * global pointer is null. The scripted chooser swaps itself in through install() when constructed,
 * answers from its list, and puts the former chooser back when destroyed.
 */
#include "platform/widgets/FileChooser.h"

#include <QFileDialog>

namespace hlm {

namespace {

class SystemFileChooser final : public FileChooser {
public:
    QString saveFileName(QWidget* owner, const QString& caption, const QString& fileName, const QString& filter,
                         const QString& defaultSuffix) override
    {
        QFileDialog dialog(owner, caption, QString(), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(defaultSuffix);
        dialog.selectFile(fileName);
        // exec() has to come first, as the selection is read only after the user accepts. A
        // cancelled dialog gives an empty string, and the empty check keeps first() from being
        // called on an empty list.
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                         : QString();
    }

    QString openFileName(QWidget* owner, const QString& caption, const QString& folder, const QString& filter) override
    {
        QFileDialog dialog(owner, caption, folder, filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                         : QString();
    }

    QStringList openFileNames(QWidget* owner, const QString& caption, const QString& folder,
                              const QString& filter) override
    {
        QFileDialog dialog(owner, caption, folder, filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        // An empty list already stands for a cancelled choice, so no further check is needed.
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    }

    QString existingFolder(QWidget* owner, const QString& caption, const QString& folder) override
    {
        return QFileDialog::getExistingDirectory(owner, caption, folder);
    }
};

// Borrowed, not owned: install() deletes nothing, so an installed chooser must stay alive until it
// is replaced. Null selects the system chooser.
FileChooser* g_chooser = nullptr;

} // namespace

FileChooser& FileChooser::current()
{
    static SystemFileChooser system;
    return g_chooser ? *g_chooser : system;
}

// The result may be null; passing it back in later restores the system chooser.
FileChooser* FileChooser::install(FileChooser* chooser)
{
    FileChooser* previous = g_chooser;
    g_chooser = chooser;
    return previous;
}

QString ChooseSaveFileName(QWidget* owner, const QString& caption, const QString& fileName, const QString& filter,
                           const QString& defaultSuffix)
{
    return FileChooser::current().saveFileName(owner, caption, fileName, filter, defaultSuffix);
}

QString ChooseOpenFileName(QWidget* owner, const QString& caption, const QString& folder, const QString& filter)
{
    return FileChooser::current().openFileName(owner, caption, folder, filter);
}

QStringList ChooseOpenFileNames(QWidget* owner, const QString& caption, const QString& folder, const QString& filter)
{
    return FileChooser::current().openFileNames(owner, caption, folder, filter);
}

QString ChooseFolder(QWidget* owner, const QString& caption, const QString& folder)
{
    return FileChooser::current().existingFolder(owner, caption, folder);
}

ScriptedFileChooser::ScriptedFileChooser() : m_previous(FileChooser::install(this)) {}

// Puts back what was installed at construction, so nested scripted choosers must be destroyed in
// reverse order of creation.
ScriptedFileChooser::~ScriptedFileChooser()
{
    FileChooser::install(m_previous);
}

// Filter and suffix are ignored: an answer is returned exactly as scripted, with no default suffix
// added.
QString ScriptedFileChooser::saveFileName(QWidget*, const QString&, const QString& fileName, const QString&,
                                          const QString&)
{
    offered.append(fileName);
    return answers.isEmpty() ? QString() : answers.takeFirst();
}

QString ScriptedFileChooser::openFileName(QWidget*, const QString&, const QString& folder, const QString&)
{
    offered.append(folder);
    return answers.isEmpty() ? QString() : answers.takeFirst();
}

QStringList ScriptedFileChooser::openFileNames(QWidget*, const QString&, const QString& folder, const QString&)
{
    offered.append(folder);
    // One call uses up one answer however many files it names: "a.txt", a newline and "b.txt" give
    // two files, and an empty answer gives an empty list, the same as cancelling.
    return answers.isEmpty() ? QStringList() : answers.takeFirst().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString ScriptedFileChooser::existingFolder(QWidget*, const QString&, const QString& folder)
{
    offered.append(folder);
    return answers.isEmpty() ? QString() : answers.takeFirst();
}

} // namespace hlm
