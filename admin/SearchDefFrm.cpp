/*
 * Shows one of two definition tables in the inherited list, chosen by a tab strip, below a check
 * box bound by hand to one setting in Admin. Changing the tab runs cxTabControl1Change, which
 * builds a new table object and hands it to the list. The check box takes no part in the list's
 * editing and writes straight to the database.
 */
#include "admin/SearchDefFrm.h"

#include "shell/record/AdminListBar.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "platform/db/Sql.h"

#include <QCheckBox>
#include <QTabBar>
#include <QVBoxLayout>

namespace hlm {

TSearchDefForm::TSearchDefForm(QWidget* parent) : TAdminListForm(parent, QStringLiteral("Advanced Matching"))
{
    setObjectName(QStringLiteral("SearchDefForm"));
    cbUseAdvancedMatching = new QCheckBox(QStringLiteral("Use advanced matching"), this);
    cbUseAdvancedMatching->setChecked(
        sql::scalar(AdminDb(), QStringLiteral("SELECT UseAdvancedMatching FROM Admin LIMIT 1")).toBool());
    // clicked comes from a user's click and not from setChecked, so loading the stored value does
    // not write it back.
    connect(cbUseAdvancedMatching, &QCheckBox::clicked, this, [this](bool on) {
        try {
            sql::exec(AdminDb(), QStringLiteral("UPDATE Admin SET UseAdvancedMatching = ?"), {on});
        } catch (const std::exception& e) {
            ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK});
        }
    });
    cxTabControl1 = new QTabBar(this);
    cxTabControl1->addTab(QStringLiteral("Sales"));
    cxTabControl1->addTab(QStringLiteral("Lettings"));
    connect(cxTabControl1, &QTabBar::currentChanged, this, &TSearchDefForm::cxTabControl1Change);
    m_layout->insertWidget(0, cbUseAdvancedMatching);
    m_layout->insertWidget(1, cxTabControl1);
    // The first tab became current before the signal was connected, so the list has to be filled
    // by hand once.
    cxTabControl1Change();
}

void TSearchDefForm::cxTabControl1Change()
{
    const QString table = cxTabControl1->currentIndex() == 1 ? QStringLiteral("SearchDefLettings")
                                                             : QStringLiteral("SearchDef");
    auto ds = std::make_unique<TTable>(AdminDb(), table);
    ds->SetIndexFieldNames(QStringLiteral("Num"));
    TGridColumn desc = TGridColumn::Field(QStringLiteral("Desc"), QStringLiteral("Desc"), QStringLiteral("Description"));
    desc.Width = 300;
    grid->BeginUpdate();
    SetList(std::move(ds), {desc});
    grid->EndUpdate();
}

} // namespace hlm
