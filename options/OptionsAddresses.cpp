// The general address lists: towns, counties and countries offered when
// addresses are entered, each with at most one default.
#include "PreferencesFrm.h"

#include "AdminListBar.h"
#include "DataModule.h"
#include "Grid.h"
#include "OptionsRules.h"
#include "SqlDataset.h"

#include <QTabBar>
#include <QVBoxLayout>

namespace hlm {

namespace {

const QStringList AddressTabs{QStringLiteral("Towns"), QStringLiteral("Counties"), QStringLiteral("Countries")};

} // namespace

void TPreferencesForm::buildAddressesPage()
{
    QWidget* page = Page(QStringLiteral("General Addresses"));
    auto* layout = qobject_cast<QVBoxLayout*>(page->layout());
    tabAddresses = new QTabBar(page);
    tabAddresses->setObjectName(QStringLiteral("tabAddresses"));
    for (const QString& tab : AddressTabs)
        tabAddresses->addTab(tab);
    barAddresses = new TAdminListBar(page, QStringLiteral("barAddresses"));
    gAddresses = new TGrid(page);
    gAddresses->setObjectName(QStringLiteral("gAddresses"));
    gAddresses->SetSwallowInsertDelete(true);
    layout->addWidget(tabAddresses);
    layout->addWidget(barAddresses);
    layout->addWidget(gAddresses, 1);
    m_qDefAddresses->SetSQL(QStringLiteral("SELECT * FROM DefAddresses WHERE AddressType = :AddressType ORDER BY DefAddress"));
    // The lists have no key of their own: a row is its type and its name.
    m_qDefAddresses->SetUpdateTable(QStringLiteral("DefAddresses"), QStringLiteral("AddressType;DefAddress"));
    // Two rows may carry one name: each is written as the row it is.
    m_qDefAddresses->SetKeyNotUnique(true);
    m_qDefAddresses->AfterInsert = [this](TDataSet& ds) {
        ds.FieldByName(QStringLiteral("AddressType")).SetAsInteger(tabAddresses->currentIndex() + 1);
        ds.FieldByName(QStringLiteral("IsDefault")).SetAsBoolean(false);
    };
    m_qDefAddresses->AfterPost = [this](TDataSet& ds) {
        if (!ds.FieldByName(QStringLiteral("IsDefault")).AsBoolean())
            return;
        // Each type keeps one default (by name); a failure here leaves the posted row as it is.
        try {
            KeepOneDefaultAddress(HWDataModule->dbHollowmere(), ds.FieldByName(QStringLiteral("AddressType")).AsInteger(),
                                  ds.FieldByName(QStringLiteral("DefAddress")).AsString());
            gAddresses->BeginUpdate();
            ds.Refresh();
            gAddresses->EndUpdate();
        } catch (const std::exception&) {
        }
    };
    barAddresses->CanDelete = [this] { return m_qDefAddresses->Active() && !m_qDefAddresses->IsEmpty(); };
    barAddresses->SetDataSet(m_qDefAddresses.get(), gAddresses);
    // The default tick of a stored row counts at once; typed names wait for Save.
    gAddresses->SetPostHandler([](TDataSet& ds) {
        const TField& isDefault = ds.FieldByName(QStringLiteral("IsDefault"));
        if (ds.State() == dsEdit && isDefault.AsBoolean() != isDefault.OldValue().toBool())
            HWDataModule->OptimisticPost(ds);
    });
    connect(tabAddresses, &QTabBar::currentChanged, this, &TPreferencesForm::addressTabChanged);
}

void TPreferencesForm::openAddresses(int type)
{
    TQuery& q = *m_qDefAddresses;
    if (q.Active()) {
        if (q.State() != dsBrowse)
            HWDataModule->OptimisticPost(q);
        q.Close();
    }
    q.SetParam(QStringLiteral("AddressType"), type);
    TGridColumn def = TGridColumn::Field(QStringLiteral("IsDefault"), QStringLiteral("IsDefault"),
                                         QStringLiteral("Default"));
    def.Width = 70;
    TGridColumn name = TGridColumn::Field(QStringLiteral("DefAddress"), QStringLiteral("DefAddress"),
                                          AddressTabs.value(type - 1));
    name.Width = 300;
    gAddresses->SetColumns({def, name});
    gAddresses->SetDataSet(&q);
    q.Open();
    barAddresses->UpdateActions();
}

void TPreferencesForm::addressTabChanged(int index)
{
    if (!m_qDefAddresses->Active())
        return;
    gAddresses->BeginUpdate();
    openAddresses(index + 1);
    gAddresses->EndUpdate();
}

} // namespace hlm
