// The documents kept with a record (a property, an applicant): files stored in
// CustomerLettersAtt under the record's GUID, their rules (plain functions the
// tests call) and the panel the record windows place on their documents page.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QWidget>

class QAction;
class QTreeWidget;

namespace hlm {

struct TRecordDocument {
    QString GUID;
    QString FileName;
};
// The record's documents with a name.
QList<TRecordDocument> ReadRecordDocuments(QSqlDatabase& db, const QString& ownerGUID);
// A received name as a stored document's name: only its last part (no folder,
// either kind of slash), control characters and \ / : * ? " < > | made '_',
// blanks and dots trimmed from the ends, at most MaxDocumentNameLength
// characters with its extension kept; "Document" when nothing is left.
QString SafeDocumentName(const QString& receivedName);
constexpr int MaxDocumentNameLength = 120;
// Stores the file's bytes under its safe name; throws on a file that cannot be
// read or a failed write.
TRecordDocument AddRecordDocument(QSqlDatabase& db, const QString& ownerGUID, const QString& path);
// Stores bytes received under a name (made safe); throws on a failed write.
TRecordDocument AddRecordDocumentData(QSqlDatabase& db, const QString& ownerGUID, const QString& receivedName,
                                      const QByteArray& data);
void DeleteRecordDocument(QSqlDatabase& db, const QString& documentGUID);
// A stored name the program may show or hand to the desktop: PDFs, office, text,
// mail and picture documents; never programs, scripts, links or archives.
bool IsViewableDocumentName(const QString& fileName);

// The documents list: add (a file chosen, or files dropped on the list),
// delete, open (through the document viewers) and save a copy of the files
// kept with the record.
class TRecordDocsPanel : public QWidget {
    Q_OBJECT
public:
    // deleteQuestion: what "Delete" asks before it deletes.
    explicit TRecordDocsPanel(QWidget* parent = nullptr,
                              const QString& deleteQuestion = QStringLiteral("Do you wish to delete this document?"));
    // Reads the record's documents again (empty GUID: none, and nothing can be added).
    void LoadDocuments(const QString& ownerGUID);
    void SetArchive(bool archive);
    void OpenDocument(int row);
    // Stores the files (local paths) as documents of the record; a file that
    // cannot be read or stored is told and left out.
    void AddFiles(const QStringList& paths);
    void updateActions();

    QTreeWidget* gDocs = nullptr;
    QAction *aDocsAdd = nullptr, *aDocsDelete = nullptr, *aDocsSaveAs = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void add();
    void remove();
    void saveAs();
    QString m_owner;
    QString m_deleteQuestion;
    bool m_archive = false;
};

} // namespace hlm
