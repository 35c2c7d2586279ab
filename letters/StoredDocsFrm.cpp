/*
 * Lists the PDF documents of one property from the query m_qDocs, which the grid and the button
 * bar share. Adding runs from addExecute to AddFile, which stores the file in a database unit and
 * calls reload to show the new row. Renaming goes through the bar, with Validate as its check of
 * the name. reload also runs when the StoredDocs table changes elsewhere, but not while a row is
 * being edited, and reject settles an open edit before the window closes.
 */
#include "letters/StoredDocsFrm.h"

#include "platform/db/SqlDataset.h"
#include "platform/db/Unit.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/FileChooser.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/RibbonIcons.h"
#include "platform/widgets/WaitCursor.h"
#include "shell/data/ChangeHub.h"
#include "shell/data/DataModule.h"
#include "shell/data/StoredDocs.h"
#include "shell/record/AdminListBar.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QSizePolicy>
#include <QVBoxLayout>

namespace hlm::letters {

// HWDataModule must exist already, since its database is used without a check.
TStoredDocsForm::TStoredDocsForm(QWidget* owner, const QString& HGUID) : QDialog(owner), HouseGUID(HGUID)
{
    setObjectName(QStringLiteral("StoredDocsForm"));
    setWindowTitle(QStringLiteral("Template Maintenance"));
    m_qDocs = std::make_unique<TQuery>(
        HWDataModule->dbHollowmere(),
        QStringLiteral("SELECT \"GUID\", RecRv, HouseGUID, StoredName, IsPDF FROM StoredDocs"
                       " WHERE HouseGUID = ? AND IsPDF = ? ORDER BY StoredName"));
    // Given in the order of the question marks: the property first, then the PDF flag.
    m_qDocs->SetParams({HouseGUID, true});
    m_qDocs->SetUpdateTable(QStringLiteral("StoredDocs"));
    m_qDocs->Open();

    gDocs = new TGrid(this);
    gDocs->setObjectName(QStringLiteral("gDocs"));
    TGridColumn name = TGridColumn::Field(QStringLiteral("gDocsStoredName"), QStringLiteral("StoredName"),
                                          QStringLiteral("Doc Name"));
    name.Width = 360;
    TGridColumn key = TGridColumn::Field(QStringLiteral("gDocsGUID"), QStringLiteral("GUID"));
    key.Visible = false;
    key.Choosable = false;
    gDocs->SetColumns({name, key});
    gDocs->SetKeyField(QStringLiteral("GUID"));
    gDocs->SetShowHeaders(false);
    gDocs->SetSwallowInsertDelete(true);
    gDocs->SetNoRowsText(QStringLiteral("<No stored documents>"));
    gDocs->SetDataSet(m_qDocs.get());

    bar = new TAdminListBar(this, QStringLiteral("barDocs"));
    bar->SetDataSet(m_qDocs.get(), gDocs);
    bar->KeepRowWhileEditing(gDocs);
    bar->DeleteQuestion = QStringLiteral("Do you wish to delete this document?");
    bar->Validate = [this](TDataSet& ds) {
        if (IsValidStoredDocName(ds.FieldByName(QStringLiteral("StoredName")).AsString()))
            return true;
        ShowMessageDlg(this, BadNameMessage(), mtWarning, {mbOK});
        return false;
    };
    // "Add" chooses a file first; Delete stands apart at the right, as does Help.
    disconnect(bar->aAdd, &QAction::triggered, bar, nullptr);
    connect(bar->aAdd, &QAction::triggered, this, &TStoredDocsForm::addExecute);
    // Actions stand in the order of adding, so Delete is taken out and put back behind the
    // stretching gap.
    bar->removeAction(bar->aDelete);
    auto* gap = new QWidget(bar);
    gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(gap);
    bar->addAction(bar->aDelete);
    aHelp = new QAction(BuiltInIcon(QStringLiteral("help-browser")), QStringLiteral("Help"), this);
    aHelp->setShortcut(QKeySequence(Qt::Key_F1));
    aHelp->setShortcutContext(Qt::WindowShortcut);
    connect(aHelp, &QAction::triggered, this, [] { ShowHelpContext(HelpContext); });
    bar->addAction(aHelp);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gDocs, 1);
    layout->addWidget(bar);
    resize(480, 360);
    CentreFormOnControl(this, owner);

    // Documents stored or renamed elsewhere (another window, another user) show here.
    TChangeHub::instance().subscribe(this, [this](const db::ChangeSet& changes) {
        // A refresh during an edit would disturb the name being typed, so it is skipped then. The
        // current row's GUID is read before reload refreshes the query, so that the same document
        // can be focused again.
        if (changes.touches(QStringLiteral("StoredDocs")) && !IsEditing(m_qDocs.get()))
            reload(m_qDocs->IsEmpty() ? QString() : m_qDocs->FieldByName(QStringLiteral("GUID")).AsString());
    });
}

// m_qDocs is a member and is destroyed before the child widgets are, so the bar and the grid let
// go of it first.
TStoredDocsForm::~TStoredDocsForm()
{
    bar->SetDataSet(nullptr);
    gDocs->SetDataSet(nullptr);
}

QString TStoredDocsForm::BadNameMessage()
{
    return QStringLiteral("The characters '\\', '/', ':', '*', '?', '\"', '<', '>' and '|'are not allowed in the Doc Name!");
}

QString TStoredDocsForm::FileInUseMessage(const QString& path)
{
    return QStringLiteral("File") + QStringLiteral(" \"") + path + QStringLiteral("\" ")
         + QStringLiteral("cannot be opened as it is open in another application on your PC or another PC!");
}

void TStoredDocsForm::addExecute()
{
    if (!m_qDocs->Active() || IsEditing(m_qDocs.get()))
        return;
    const QString path = ChooseOpenFileName(this, QStringLiteral("Add"), QString(), QStringLiteral("PDF Files (*.pdf)"));
    if (!path.isEmpty())
        AddFile(path);
}

bool TStoredDocsForm::AddFile(const QString& path)
{
    QString guid;
    QString failure;
    {
        // The wait cursor ends with this block, before a message box opens.
        TWaitCursor wait;
        QByteArray pdf;
        if (!ReadFileWithRetry(path, &pdf)) {
            failure = FileInUseMessage(path);
        } else {
            try {
                // An exception while storing or committing is turned into the failure text; one
                // from AddStoredDocument skips the commit.
                db::Unit unit(m_qDocs->Database());
                guid = AddStoredDocument(unit, HouseGUID, StoredDocNameFor(QFileInfo(path).fileName()), pdf);
                unit.commit();
            } catch (const std::exception& e) {
                failure = QString::fromUtf8(e.what());
            }
        }
    }
    if (!failure.isEmpty()) {
        // A file that could not be read gives a warning, a failed store an error. The GUID is set
        // once AddStoredDocument has returned, so a failing commit also counts as an error.
        ShowMessageDlg(this, failure, guid.isEmpty() && failure == FileInUseMessage(path) ? mtWarning : mtError, {mbOK});
        return false;
    }
    reload(guid);
    return true;
}

// The grid is held still while the query is refreshed and the row found again; an empty GUID skips
// the search.
void TStoredDocsForm::reload(const QString& focusGUID)
{
    gDocs->BeginUpdate();
    m_qDocs->Refresh();
    if (!focusGUID.isEmpty())
        m_qDocs->Locate(QStringLiteral("GUID"), focusGUID);
    gDocs->EndUpdate();
    bar->UpdateActions();
}

// Escape and the window's close button come here too, so they ask about an open edit as well.
void TStoredDocsForm::reject()
{
    // A name being changed is saved or dropped first, as on leaving its row.
    if (IsEditing(m_qDocs.get())) {
        const int answer = AskSaveChanges(this, QStringLiteral("Save changes?"), mtConfirmation);
        // Cancel keeps the window open, and so does a Yes whose save does not succeed.
        if (answer == mrCancel || (answer == mrYes && !bar->SaveExecute()))
            return;
        if (answer == mrNo)
            m_qDocs->Cancel();
    }
    QDialog::reject();
}

} // namespace hlm::letters
