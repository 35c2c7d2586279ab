/*
 * Edits the rows of the PMActions table and the PMActive flag of the Admin table in one window.
 * The list and its bar come from TAdminListForm; the constructor supplies the columns, the
 * defaults of a new row and the check made before a row is saved. The check box does not go
 * through that bar: a click writes the flag at once, then updates the loaded settings and the main
 * window's action, so the new state counts without a restart.
 */
#include "admin/AdminPMFrm.h"

#include "shell/record/AdminListBar.h"
#include "shell/data/DataModule.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "platform/db/Sql.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QVBoxLayout>

namespace hlm {

// Zero stands for "not chosen" in the four numbers, and a narrative of blanks counts as empty.
// With 1, 2, 1, 0 and a text the result is MsgPMMandatory because the user type is still 0. The
// number of days is not a parameter, so 0 days does not stop a save.
QString CheckPMAction(int saleOrRent, int actionID, int appOrVend, int userType, const QString& narrative)
{
    if (saleOrRent == 0 || actionID == 0 || appOrVend == 0 || userType == 0 || narrative.trimmed().isEmpty())
        return MsgPMMandatory;
    return {};
}

// Searches every top-level window and all its descendants, so each action of that name changes,
// and a name that is not found changes nothing.
void ShowMainWindowAction(const QString& actionName, bool visible)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        for (QAction* a : w->findChildren<QAction*>(actionName))
            a->setVisible(visible);
}

TAdminPMForm::TAdminPMForm(QWidget* parent) : TAdminListForm(parent, QStringLiteral("Property Management"))
{
    setObjectName(QStringLiteral("AdminPMForm"));
    cbPMActive = new QCheckBox(QStringLiteral("Active"), this);
    cbPMActive->setObjectName(QStringLiteral("cbPMActive"));
    // Set before the connection below, which listens to clicked; setChecked does not emit that
    // signal, so loading the flag never writes it back.
    cbPMActive->setChecked(sql::scalar(AdminDb(), QStringLiteral("SELECT PMActive FROM Admin LIMIT 1")).toBool());
    connect(cbPMActive, &QCheckBox::clicked, this, &TAdminPMForm::cbPMActivePropertiesEditValueChanged);
    m_layout->insertWidget(0, cbPMActive);

    const auto column = [](const char* field, const char* caption, const QList<QPair<QString, int>>& items, int width) {
        TGridColumn c = TGridColumn::Field(QString::fromLatin1(field), QString::fromLatin1(field),
                                           QString::fromLatin1(caption));
        // An empty item list leaves Values unset, as for the day count, the flag and the
        // narrative.
        if (!items.isEmpty())
            c.Values = AdminValues(items);
        c.Width = width;
        return c;
    };
    const auto s = [](const char* t) { return QString::fromLatin1(t); };
    TGridColumn after = column("AfterDaysInt", "After", {}, 70);
    after.OnGetText = [](const QVariant& v) { return QString::number(v.toInt()) + QStringLiteral(" days"); };
    TGridColumn active = column("Active", "Active", {}, 50);
    active.OnGetText = [](const QVariant& v) { return v.toBool() ? QStringLiteral("Yes") : QStringLiteral("No"); };
    auto table = std::make_unique<TTable>(AdminDb(), QStringLiteral("PMActions"));
    SetList(std::move(table),
            {column("ActionID", "Action",
                    {{s("Instruction"), 1}, {s("Valuation"), 2}, {s("Sale/Let Agreed"), 3}, {s("Exchange/Let"), 4},
                     {s("Completion"), 5}, {s("Fallen Sale/Aborted"), 6}, {s("Withdrawn"), 7},
                     {s("Under Offer/Application"), 8}, {s("Price Change"), 9}, {s("Offer Rejected"), 10},
                     {s("Offer Withdrawn"), 11}, {s("Fee Changed"), 12}, {s("Valuation Booked"), 13}},
                    150),
             active,
             column("SaleOrRentInt", "Sale/Rent", {{s("Sale"), 1}, {s("Rent"), 2}}, 80),
             column("AppOrVendInt", "Target", {{s("Applicant"), 1}, {s("Vendor"), 2}}, 80),
             column("UserTypeInt", "User",
                    {{s("Manager"), 5}, {s("Neg"), 1}, {s("Sales Neg"), 2}, {s("Valuer"), 3}, {s("User"), 4}}, 90),
             after, column("Narrative", "Narrative", {}, 260)});
    // The choices start at 0, which CheckPMAction refuses, so a new row cannot be saved until the
    // user has picked all four.
    bar->OnNewRow = [](TDataSet& ds) {
        ds.FieldByName(QStringLiteral("Active")).SetAsBoolean(true);
        for (const char* f : {"SaleOrRentInt", "ActionID", "UserTypeInt", "AppOrVendInt", "AfterDaysInt"})
            ds.FieldByName(QString::fromLatin1(f)).SetAsInteger(0);
    };
    // Returning false refuses the save after the reason has been shown; true lets it go on.
    bar->Validate = [this](TDataSet& ds) {
        const QString refusal = CheckPMAction(
            ds.FieldByName(QStringLiteral("SaleOrRentInt")).AsInteger(), ds.FieldByName(QStringLiteral("ActionID")).AsInteger(),
            ds.FieldByName(QStringLiteral("AppOrVendInt")).AsInteger(), ds.FieldByName(QStringLiteral("UserTypeInt")).AsInteger(),
            ds.FieldByName(QStringLiteral("Narrative")).AsString());
        if (refusal.isEmpty())
            return true;
        ShowMessageDlg(this, refusal, mtError, {mbOK});
        return false;
    };
    bar->UpdateActions();
}

void TAdminPMForm::cbPMActivePropertiesEditValueChanged(bool on)
{
    // The database comes first. If the update throws, the loaded setting and the main window's
    // action keep their old state.
    try {
        sql::exec(AdminDb(), QStringLiteral("UPDATE Admin SET PMActive = ?"), {on});
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK});
        return;
    }
    HWDataModule->AdminSettings.PMActive = on;
    ShowMainWindowAction(QStringLiteral("aPM"), on);
}

} // namespace hlm
