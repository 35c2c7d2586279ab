#include "HouseRowForm.h"

#include "DataModule.h"
#include "DialogRunner.h"
#include "FieldLinks.h"
#include "HLMGenericFrm.h"
#include "HWMisc.h"
#include "Ribbon.h"
#include "SqlDataset.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QGroupBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm {

namespace {

} // namespace

QAction* NewFormAction(QWidget* owner, const QString& caption, const char* name, std::function<void()> triggered)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    QObject::connect(a, &QAction::triggered, owner, std::move(triggered));
    return a;
}

bool AskSaveOnClose(QWidget* owner, const std::function<bool()>& save, const std::function<void()>& discard)
{
    switch (AskSaveChanges(owner, QStringLiteral("Save changes?"), mtConfirmation)) {
    case mrYes:
        return save();
    case mrNo:
        discard();
        return true;
    default:
        return false;
    }
}

THouseRowForm::THouseRowForm(QWidget* owner, QWidget* HForm, const QString& HGUID, const QString& VClientGUID,
                             bool UseArch, THWDataModule& dm, const QString& caption, int helpContext)
    : QWidget(owner)
    , ParentForm(HForm)
    , ThisHouseGUID(HGUID)
    , VendorClientGUID(VClientGUID)
    , UseArchive(UseArch)
    , m_dm(dm)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    setProperty("helpContext", helpContext);
}

THouseRowForm::~THouseRowForm() = default;

void THouseRowForm::openRow()
{
    HousesChanged = false;
    m_qHouses = std::make_unique<TQuery>(m_dm.dbHollowmere(), QStringLiteral("SELECT * FROM Houses WHERE \"GUID\" = ?"));
    m_qHouses->SetName(QStringLiteral("qHouses"));
    m_qHouses->SetUpdateTable(QStringLiteral("Houses"));
    m_qHouses->SetParams({ThisHouseGUID});
    m_qHouses->SetReadOnly(UseArchive);
    m_qHouses->Open();
    m_links = std::make_unique<TFieldLinks>(*m_qHouses);
    m_links->OnFieldChanged = [this](const QString&) { updateActions(); };

    auto* layout = new QVBoxLayout(this);
    ribbon = new Ribbon(this);
    ribbonTab = ribbon->addTab(windowTitle());
    aSave = NewFormAction(this, QStringLiteral("Save && Exit"), "aSave", [this] {
        if (SaveChanges())
            close();
    });
    aCancel = NewFormAction(this, QStringLiteral("Cancel && Exit"), "aCancel", [this] {
        m_qHouses->Cancel();
        rowReloaded();
        close();
    });
    RibbonGroup* file = ribbonTab->addGroup(QStringLiteral("File"));
    file->addLargeButton(aSave);
    file->addLargeButton(aCancel);
    layout->addWidget(ribbon);
}

bool THouseRowForm::editing() const
{
    return m_qHouses && (m_qHouses->State() == dsEdit || m_qHouses->State() == dsInsert);
}

bool THouseRowForm::postRow()
{
    return m_dm.OptimisticPostAll(m_dm.dbHollowmere(), {m_qHouses.get()});
}

bool THouseRowForm::postRowWith(const std::function<void(db::Unit&)>& also)
{
    bool saved = false;
    try {
        saved = m_dm.OptimisticPostAll(m_dm.dbHollowmere(), {m_qHouses.get()}, also);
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

bool THouseRowForm::SaveChanges()
{
    if (UseArchive || !editing())
        return true;
    bool saved = false;
    try {
        saved = postRow();
    } catch (const EAbort&) {
        return false; // refused, the user told why: the row stays as typed
    }
    if (saved) {
        HousesChanged = true;
        m_saved = true;
    } else if (!editing()) {
        // Another user's change won: the row was read again.
        m_links->Reload();
        rowReloaded();
    }
    updateActions();
    return saved;
}

void THouseRowForm::updateActions()
{
    const bool canEdit = editing() && !UseArchive;
    aSave->setEnabled(canEdit);
    aCancel->setEnabled(canEdit);
}

void THouseRowForm::closeEvent(QCloseEvent* e)
{
    if (editing() && !UseArchive
        && !AskSaveOnClose(this, [this] { return SaveChanges(); }, [this] { m_qHouses->Cancel(); })) {
        e->ignore();
        return;
    }
    if (m_saved && OnSaved)
        OnSaved();
    e->accept();
}

} // namespace hlm
