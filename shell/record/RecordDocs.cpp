/*
 * Keeps files attached to a record as rows of CustomerLettersAtt and shows them in a panel where
 * they can be added, deleted, saved to disk and opened. The free functions do the database work on
 * a connection they are given, while the panel opens a session for each operation and turns errors
 * into messages or an empty list. LoadDocuments sets the owner that later additions are stored
 * under, so it has to run before a file can be added. Each tree row carries its document's GUID,
 * through which the other actions find the stored row.
 */
#include "shell/record/RecordDocs.h"

#include "platform/db/DbError.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "platform/db/TDBWithSession.h"
#include "platform/widgets/FileChooser.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/ImageLists.h"
#include "shell/data/HWFiles.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMimeData>
#include <QSaveFile>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace hlm {

QList<TRecordDocument> ReadRecordDocuments(QSqlDatabase& db, const QString& ownerGUID)
{
    QList<TRecordDocument> docs;
    QSqlQuery q = sql::keptSelect(
        db, QStringLiteral("SELECT FileName, \"GUID\" FROM CustomerLettersAtt WHERE LetterGUID=?"), {ownerGUID});
    while (q.next())
        if (!q.value(0).toString().isEmpty())
            docs.append({q.value(1).toString(), q.value(0).toString()});
    q.finish();
    return docs;
}

// Reduces a received name to a plain file name in steps whose order matters: the path goes first,
// then forbidden characters become underscores, then the ends are trimmed, then the length is cut.
// For example "..\docs\a:b.pdf. " becomes "a:b.pdf. ", then "a_b.pdf. ", then "a_b.pdf".
QString SafeDocumentName(const QString& receivedName)
{
    QString name = receivedName;
    // Turning backslashes into slashes lets the single cut below handle both path styles, whatever
    // system this runs on.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    for (QChar& c : name)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            QStringLiteral(":*?\"<>|").contains(c))
            c = QLatin1Char('_');
    // Leading dots would hide the file; trailing dots and blanks confuse other systems.
    while (!name.isEmpty() && (name.front() == QLatin1Char('.') || name.front().isSpace()))
        name.remove(0, 1);
    while (!name.isEmpty() && (name.back() == QLatin1Char('.') || name.back().isSpace()))
        name.chop(1);
    // The extension is kept and the base gives way: with ".pdf" the base is cut to four characters
    // below the limit, so the whole still fits. The suffix counts for at most ten characters,
    // which stops a long one from using up the name.
    if (name.size() > MaxDocumentNameLength) {
        const QString suffix = QFileInfo(name).suffix().left(10);
        const QString ext = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
        name = name.left(MaxDocumentNameLength - ext.size()).trimmed() + ext;
    }
    // A name made only of dots and blanks, such as "...", is empty by now and gets this fixed
    // name.
    return name.isEmpty() ? QStringLiteral("Document") : name;
}

TRecordDocument AddRecordDocumentData(QSqlDatabase& db, const QString& ownerGUID, const QString& receivedName,
                                      const QByteArray& data)
{
    // The key is made here, so the caller gets it back without reading the new row again.
    TRecordDocument doc{NewGuid(), SafeDocumentName(receivedName)};
    sql::exec(db,
              QStringLiteral("INSERT INTO CustomerLettersAtt (LetterGUID, \"GUID\", FileName, Attachment) "
                             "VALUES (?,?,?,?)"),
              {ownerGUID, doc.GUID, doc.FileName, data});
    return doc;
}

TRecordDocument AddRecordDocument(QSqlDatabase& db, const QString& ownerGUID, const QString& path)
{
    QFile file(path);
    // A folder or a missing path is refused in the same way as a file that cannot be opened.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Cannot open this file because it is in use!"));
    return AddRecordDocumentData(db, ownerGUID, QFileInfo(path).fileName(), file.readAll());
}

void DeleteRecordDocument(QSqlDatabase& db, const QString& documentGUID)
{
    sql::exec(db, QStringLiteral("DELETE FROM CustomerLettersAtt WHERE \"GUID\"=?"), {documentGUID});
}

bool IsViewableDocumentName(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    // A name without a suffix, such as "README", is refused before the lookup; "a.pdf" is looked
    // up as ".pdf", the same form addRow uses for the icon.
    return !suffix.isEmpty() && FileExtImageIndex(QLatin1Char('.') + suffix) != 40;
}

TRecordDocsPanel::TRecordDocsPanel(QWidget* parent, const QString& deleteQuestion)
    : QWidget(parent), m_deleteQuestion(deleteQuestion)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    aDocsAdd = new QAction(QStringLiteral("Add"), this);
    aDocsAdd->setObjectName(QStringLiteral("aDocsAdd"));
    aDocsAdd->setToolTip(QStringLiteral("Add Document"));
    aDocsDelete = new QAction(QStringLiteral("Delete"), this);
    aDocsDelete->setObjectName(QStringLiteral("aDocsDelete"));
    aDocsSaveAs = new QAction(QStringLiteral("Save As"), this);
    aDocsSaveAs->setObjectName(QStringLiteral("aDocsSaveAs"));
    aDocsSaveAs->setToolTip(QStringLiteral("Save a copy of the document"));
    connect(aDocsAdd, &QAction::triggered, this, [this] { add(); });
    connect(aDocsDelete, &QAction::triggered, this, [this] { remove(); });
    connect(aDocsSaveAs, &QAction::triggered, this, [this] { saveAs(); });
    for (QAction* a : {aDocsAdd, aDocsDelete, aDocsSaveAs}) {
        auto* b = new QToolButton(this);
        b->setDefaultAction(a);
        bar->addWidget(b);
    }
    bar->addStretch(1);
    layout->addLayout(bar);
    gDocs = new QTreeWidget(this);
    gDocs->setObjectName(QStringLiteral("gDocs"));
    gDocs->setRootIsDecorated(false);
    gDocs->setHeaderLabels({QStringLiteral("Filename")});
    gDocs->setAcceptDrops(true);
    gDocs->viewport()->setAcceptDrops(true);
    // Drag and drop events for an item view arrive at its viewport, so the filter is installed
    // there and not on the tree.
    gDocs->viewport()->installEventFilter(this);
    connect(gDocs, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { OpenDocument(gDocs->indexOfTopLevelItem(item)); });
    connect(gDocs, &QTreeWidget::currentItemChanged, this, [this] { updateActions(); });
    layout->addWidget(gDocs, 1);
    // With no owner and no current row yet, all three actions start disabled.
    updateActions();
}

namespace {

void addRow(QTreeWidget* grid, const TRecordDocument& doc)
{
    auto* item = new QTreeWidgetItem(grid, {doc.FileName});
    const QString suffix = QFileInfo(doc.FileName).suffix().left(10);
    item->setIcon(0, FileTypeImageList().Icon(FileExtImageIndex(QLatin1Char('.') + suffix)));
    // remove, saveAs and OpenDocument read the GUID back from this role, since two documents may
    // have the same file name.
    item->setData(0, Qt::UserRole, doc.GUID);
}

} // namespace

void TRecordDocsPanel::LoadDocuments(const QString& ownerGUID)
{
    m_owner = ownerGUID;
    // Cleared before reading, so a failed read cannot leave the previous owner's rows under the
    // new one.
    gDocs->clear();
    try {
        TDBWithSession s;
        for (const TRecordDocument& doc : ReadRecordDocuments(s.db(), ownerGUID))
            addRow(gDocs, doc);
    } catch (const DbError&) {
        // The list stays empty.
    }
    updateActions();
}

void TRecordDocsPanel::SetArchive(bool archive)
{
    m_archive = archive;
    updateActions();
}

void TRecordDocsPanel::updateActions()
{
    aDocsAdd->setEnabled(!m_archive && !m_owner.isEmpty());
    aDocsDelete->setEnabled(!m_archive && gDocs->currentItem());
    // Saving a copy changes nothing in the record, so it stays available for an archive.
    aDocsSaveAs->setEnabled(gDocs->currentItem());
}

void TRecordDocsPanel::AddFiles(const QStringList& paths)
{
    // Checked again here because dropped files arrive without passing through the Add action.
    if (m_archive || m_owner.isEmpty())
        return;
    // Each file has its own session and error handling, so one that fails is reported and the rest
    // are still tried.
    for (const QString& path : paths) {
        try {
            TDBWithSession s;
            addRow(gDocs, AddRecordDocument(s.db(), m_owner, path));
        } catch (const std::exception&) {
            ShowMessageDlg(this, QStringLiteral("Cannot open this file because it is in use!"), mtError, {mbOK});
        }
    }
    updateActions();
}

void TRecordDocsPanel::add()
{
    const QString path = ChooseOpenFileName(this, QString(), QString(), QString());
    if (!path.isEmpty())
        AddFiles({path});
}

void TRecordDocsPanel::remove()
{
    QTreeWidgetItem* item = gDocs->currentItem();
    if (!item)
        return;
    // The captions replace Yes and No in that order, so "Delete" returns mrYes.
    if (ShowMessageDlg(this, m_deleteQuestion, mtConfirmation, {mbYes, mbNo}, 0,
                       {QStringLiteral("Delete"), QStringLiteral("Don't Delete")})
        != mrYes)
        return;
    try {
        TDBWithSession s;
        DeleteRecordDocument(s.db(), item->data(0, Qt::UserRole).toString());
    } catch (const DbError&) {
        // The row goes from the list either way; a failed delete leaves the stored file.
    }
    // Deleting the item also takes it out of the tree.
    delete item;
    updateActions();
}

void TRecordDocsPanel::saveAs()
{
    QTreeWidgetItem* item = gDocs->currentItem();
    if (!item)
        return;
    const QString name = item->text(0);
    // The stored name is cleaned again, which covers a row whose name was not written through
    // AddRecordDocumentData.
    const QString path = ChooseSaveFileName(this, QStringLiteral("Save As"), SafeDocumentName(name), QString(),
                                            QFileInfo(name).suffix());
    if (path.isEmpty())
        return;
    try {
        TDBWithSession s;
        // The content is fetched only now; the list query reads just names and GUIDs.
        const QVariant data = sql::scalar(s.db(), QStringLiteral("SELECT Attachment FROM CustomerLettersAtt WHERE \"GUID\"=?"),
                                          {item->data(0, Qt::UserRole).toString()});
        // QSaveFile writes to a temporary file and replaces the target at commit, so a failure
        // leaves an existing file as it was.
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(data.toByteArray()) < 0 || !out.commit())
            throw DbError(out.errorString());
    } catch (const std::exception&) {
        ShowMessageDlg(this, QStringLiteral("The document could not be saved as %1.").arg(path), mtError, {mbOK});
    }
}

void TRecordDocsPanel::OpenDocument(int row)
{
    // An index outside the list, including the -1 of an item not at top level, gives null here and
    // nothing happens.
    QTreeWidgetItem* item = gDocs->topLevelItem(row);
    if (!item)
        return;
    const QString name = item->text(0);
    if (!IsViewableDocumentName(name)) {
        ShowMessageDlg(this,
                       QStringLiteral("\"%1\" is not a document type this program opens; it is kept but not opened.")
                           .arg(name),
                       mtWarning, {mbOK});
        return;
    }
    OpenLetterAttachment(this, item->data(0, Qt::UserRole).toString(), name);
}

bool TRecordDocsPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == gDocs->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // Drag enter and drag move events both derive from QDropEvent, so one cast serves for
            // the two.
            auto* e = static_cast<QDropEvent*>(event);
            if (!m_archive && !m_owner.isEmpty() && e->mimeData()->hasUrls()) {
                e->acceptProposedAction();
                // Returning true keeps the tree's own drag handling from seeing the event and
                // refusing it.
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* e = static_cast<QDropEvent*>(event);
            QStringList paths;
            // Only local files are taken; a dropped web address is skipped, and with no paths left
            // AddFiles adds nothing.
            for (const QUrl& url : e->mimeData()->urls())
                if (url.isLocalFile())
                    paths << url.toLocalFile();
            e->acceptProposedAction();
            AddFiles(paths);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace hlm
