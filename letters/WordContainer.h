#pragma once

#include "platform/office/OoxmlPackage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

class QFileSystemWatcher;
class QPdfDocument;
class QPdfView;
class QTemporaryDir;
class QTimer;

namespace hlm::letters {

// A widget over one .docx file. The office suite (LibreOffice, run headless)
// lays its pages out as a PDF, shown here and laid out again whenever the file
// changes; editing happens in Writer, started on the file, and what Writer
// saves shows here. The document operations work on the file itself.
// Writer's cursor cannot be reached from outside, so nothing here works at an
// insertion point or on Writer's menus.
class TWordContainer : public QWidget {
    Q_OBJECT
public:
    explicit TWordContainer(QWidget* owner);
    ~TWordContainer() override;

    // Starts a program with its arguments, never through a shell; false with
    // the reason when it cannot be started. Tests put in one that only records.
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments, QString* error)>;
    static Launcher SetLauncher(Launcher launcher);

    bool CollateCopies = false;

    QString CurrentDocFile() const { return m_document; }
    // Loads the file; when it cannot be, the path is cleared and the user is
    // told "Error loading " and the file's name. Nothing reaches the caller.
    void SetCurrentDocFile(const QString& fileName);
    // Loads the file; a file that is no readable .docx throws.
    void LoadFromFile(const QString& fileName);
    // Lays the pages out and shows them; nothing without a document. Throws
    // with the reason when the office suite is missing or fails.
    void ActivateDocument();
    bool IsActive() const { return m_active; }

    // The file differs from what it held when loaded or last saved here.
    bool IsModified() const;
    // What the file holds now counts as saved.
    void MarkSaved();
    // Changes made between these are laid out once, at the end.
    void BeginUpdate();
    void EndUpdate();

    // Opens the file in Writer for editing.
    void EditDocument();

    // The pages as last laid out (footnotes and endnotes are always counted
    // with the page they sit on).
    int NoOfPages(bool includeFootnotesAndEndnotes = false) const;

    QVariant GetCustomProperty(const QString& name) const;
    void SetCustomProperty(const QString& name, const QVariant& value);
    void AddCustomProperty(const QString& name, const QVariant& value, int propertyType);
    void DeleteCustomProperty(const QString& name);

    void ReplaceAllDocument(const QString& oldString, const QString& newString);
    void SetMargins(int sectionNumber, double left, double top, double right, double bottom, double hdrDist, double ftrDist);
    void FirstPageHeaderFooter(int sectionNumber, bool different);
    void SetSectionHeaderFooter();
    void RestartSectionNumbering(int sectionNumber);
    void LinkHFtoPrevious(bool sameAs);
    void AddNewSection();
    void AppendDocument(const QString& fileName);
    // An empty document in a new file of the temporary folder takes the place of the current one.
    void MakeNewDocument();

    // Writes the document to the file (Word's own format by the file's
    // extension: .docx as it is, .doc or .rtf through the office suite) and
    // works on that file from then on.
    void SaveDocumentAs(const QString& fileName);
    // Writes an RTF copy; the current file stays.
    void SaveAsRTF(const QString& fileName);
    // Writes a copy in another format of the office suite ("doc", "pdf"...).
    void ExportAs(const QString& fileName, const QString& format);

    // Prints the laid-out pages on the printer the user chooses; false when cancelled.
    bool PrintDocument(int copies = 1);
    // The laid-out pages as a PDF file.
    void PrintDocToFile(const QString& fileName);

    QPdfDocument* Pages() const { return m_pages; }
    QPdfView* View() const { return m_view; }

signals:
    // The pages were laid out again.
    void DocumentLaidOut();
    // The file changed on disk (Writer saved it).
    void FileChanged();

private:
    OoxmlPackage readPackage() const;
    void writePackage(const OoxmlPackage& package);
    template <class Op>
    void change(Op op);
    void layout();
    void fileTouched();
    void watch();
    QByteArray fileHash() const;

    QString m_document;
    QByteArray m_savedHash;
    QByteArray m_laidOutHash;
    bool m_active = false;
    int m_updates = 0;
    bool m_pending = false;
    QPdfDocument* m_pages = nullptr;
    QPdfView* m_view = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_settle = nullptr;
    std::unique_ptr<QTemporaryDir> m_work;
};

} // namespace hlm::letters
