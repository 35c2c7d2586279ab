/*
 * Edits one table row in a window of its own. A subclass calls openRow, which opens the dataset,
 * links its fields and builds the ribbon; field changes then run updateActions. Save, and the
 * question on closing, both go through SaveChanges, which calls the virtual postRow and tells
 * three results apart: saved, refused with the row still in edit, and lost to another user's
 * change. Whether changes are pending is read from the dataset's state, not kept in a flag.
 */
#include "shell/record/RowForm.h"

#include "shell/data/DataModule.h"
#include "platform/widgets/DialogRunner.h"
#include "shell/record/FieldLinks.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/Ribbon.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"

#include <QAction>
#include <QCloseEvent>
#include <QVBoxLayout>

namespace hlm {

QAction* NewFormAction(QWidget* owner, const QString& caption, const char* name, std::function<void()> triggered)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    QObject::connect(a, &QAction::triggered, owner, std::move(triggered));
    return a;
}

TRowForm::TRowForm(QWidget* owner, const QString& table, const QString& guid, bool readOnly, THWDataModule& dm,
                   const QString& caption, int helpContext)
    : QWidget(owner)
    , RowGUID(guid)
    , ReadOnly(readOnly)
    , m_dm(dm)
    , m_table(table)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    setProperty("helpContext", helpContext);
}

// Defined here, where TQuery and TFieldLinks are complete types, as the unique_ptr members need to
// delete them.
TRowForm::~TRowForm() = default;

void TRowForm::openRow(const QString& tabCaption, const QStringList& groupsFirst, const QString& fileCaption)
{
    RowChanged = false;
    m_qRow = std::make_unique<TQuery>(m_dm.dbHollowmere(),
                                      QStringLiteral("SELECT * FROM %1 WHERE \"GUID\" = ?").arg(sql::ident(m_table)));
    m_qRow->SetName(QStringLiteral("q") + m_table);
    m_qRow->SetUpdateTable(m_table);
    m_qRow->SetParams({RowGUID});
    m_qRow->SetReadOnly(ReadOnly);
    m_qRow->Open();
    m_links = std::make_unique<TFieldLinks>(*m_qRow);
    m_links->OnFieldChanged = [this](const QString&) { updateActions(); };

    auto* layout = new QVBoxLayout(this);
    ribbon = new Ribbon(this);
    ribbonTab = ribbon->addTab(tabCaption.isEmpty() ? windowTitle() : tabCaption);
    for (const QString& group : groupsFirst)
        ribbonTab->addGroup(group);
    aSave = NewFormAction(this, QStringLiteral("Save && Exit"), "aSave", [this] {
        // A false from either step keeps the window open; validateRow goes first, so a row failing
        // its checks is not posted from here.
        if (validateRow() && SaveChanges())
            close();
    });
    aCancel = NewFormAction(this, QStringLiteral("Cancel && Exit"), "aCancel", [this] {
        // Cancelling before close takes the row out of edit, so closeEvent does not ask about
        // saving.
        m_qRow->Cancel();
        rowReloaded();
        close();
    });
    RibbonGroup* file = ribbonTab->addGroup(fileCaption);
    file->addLargeButton(aSave);
    file->addLargeButton(aCancel);
    layout->addWidget(ribbon);
}

bool TRowForm::editing() const
{
    // False until openRow has made the dataset, so it may be called earlier than that.
    return m_qRow && (m_qRow->State() == dsEdit || m_qRow->State() == dsInsert);
}

bool TRowForm::postRow()
{
    return m_dm.OptimisticPostAll(m_dm.dbHollowmere(), {m_qRow.get()});
}

bool TRowForm::postRowWith(const std::function<void(db::Unit&)>& also)
{
    bool saved = false;
    try {
        saved = m_dm.OptimisticPostAll(m_dm.dbHollowmere(), {m_qRow.get()}, also);
    } catch (const EAbort&) {
        return false; // refused, and the user told why
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK});
        return false;
    }
    if (saved)
        rowReloaded();
    return saved;
}

bool TRowForm::SaveChanges()
{
    // Nothing to post counts as success, so a caller may go on to close.
    if (ReadOnly || !editing())
        return true;
    bool saved = false;
    try {
        saved = postRow();
    } catch (const EAbort&) {
        return false; // refused, the user told why: the row stays as typed
    }
    // A false from postRow has two meanings, told apart by the state: still in edit, the typed
    // values stay for another try; out of edit, the editors must follow the row.
    if (saved) {
        RowChanged = true;
    } else if (!editing()) {
        // Another user's change won: the row was read again.
        m_links->Reload();
        rowReloaded();
    }
    updateActions();
    return saved;
}

void TRowForm::updateActions()
{
    // aSave and aCancel are null until openRow has made them, so this must not run earlier.
    const bool canEdit = editing() && !ReadOnly;
    aSave->setEnabled(canEdit);
    aCancel->setEnabled(canEdit);
}

void TRowForm::closeEvent(QCloseEvent* e)
{
    if (editing() && !ReadOnly
        && !AskSaveOnClose(this, [this] { return SaveChanges(); }, [this] { m_qRow->Cancel(); })) {
        e->ignore();
        return;
    }
    e->accept();
}

} // namespace hlm
