/*
 * Shows who an incoming contact is and opens the records linked to that client. The constructor
 * reads everything once, filling Rows and one tree item per row in the same order; View depends on
 * that match to get from the focused item to its record. EditClient instead sends a request for
 * the client as a whole through the module registry, whichever row is focused.
 */
#include "sales/lookups/CallerFrm.h"

#include "contacts/api/ClientWindow.h"
#include "platform/widgets/RibbonIcons.h"
#include "platform/widgets/WaitCursor.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/DataModule.h"
#include "shell/main/RecordOpeners.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace hlm::lookups {

TCallerForm::TCallerForm(QWidget* owner, THWDataModule& dm, const QString& clientGUID, const QString& detail,
                         int category)
    : QDialog(owner), ClientGUID(clientGUID), Detail(detail), Category(category), m_dm(dm)
{
    setObjectName(QStringLiteral("CallerForm"));
    setWindowTitle(QStringLiteral("Caller"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Incoming Call from Client"), this);
    auto* form = new QFormLayout(group);
    // Read-only rather than disabled, so the text can still be selected and copied.
    const auto line = [group](const QString& text) {
        auto* e = new QLineEdit(text, group);
        e->setReadOnly(true);
        return e;
    };
    QSqlDatabase& db = dm.dbHollowmere();
    edName = line(CallerName(db, clientGUID, category));
    edDetail = line(detail);
    edCategory = line(CallerCategoryText(category));
    form->addRow(QStringLiteral("Name"), edName);
    form->addRow(QStringLiteral("Email"), edDetail);
    form->addRow(QStringLiteral("Category"), edCategory);
    lvAppVend = new QTreeWidget(group);
    lvAppVend->setObjectName(QStringLiteral("lvAppVend"));
    lvAppVend->setHeaderHidden(true);
    lvAppVend->setRootIsDecorated(false);
    lvAppVend->setColumnCount(1);
    Rows = CallerRows(db, clientGUID, category);
    for (const TCallerRow& r : std::as_const(Rows)) {
        auto* item = new QTreeWidgetItem(lvAppVend, {r.Address});
        item->setIcon(0, BuiltInIcon(r.IsProp ? QStringLiteral("go-home") : QStringLiteral("system-users")));
        item->setToolTip(0, r.Ref);
    }
    // The placeholder is an item without a row behind it. It has no flags, so it cannot be
    // selected, and View refuses it anyway because its index 0 is not below the size of the empty
    // Rows.
    if (Rows.isEmpty()) {
        auto* none = new QTreeWidgetItem(lvAppVend, {QStringLiteral("<No associated applicant or property>")});
        none->setFlags(Qt::NoItemFlags);
    } else {
        // The first row is made current so that View works at once, without a click in the list.
        lvAppVend->setCurrentItem(lvAppVend->topLevelItem(0));
    }
    form->addRow(QStringLiteral("Associated Properties and Applicants"), lvAppVend);
    layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    btnEditClient = new QPushButton(QStringLiteral("&Edit Client"), this);
    btnView = new QPushButton(QStringLiteral("&View"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addStretch();
    buttons->addWidget(btnEditClient);
    buttons->addWidget(btnView);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(btnEditClient, &QPushButton::clicked, this, &TCallerForm::EditClient);
    connect(btnView, &QPushButton::clicked, this, &TCallerForm::View);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(lvAppVend, &QTreeWidget::itemDoubleClicked, this, [this] { View(); });
    // Editing needs both a linked row and a window registered for TClientRequest; the tooltip
    // below is set only for the missing window.
    btnEditClient->setEnabled(!Rows.isEmpty() && Registered<TClientRequest>());
    btnView->setEnabled(!Rows.isEmpty());
    if (!Registered<TClientRequest>())
        btnEditClient->setToolTip(WaitsForItsWindow());
    resize(560, 380);
    // Must follow resize, as the dialog's own size is used to centre it on the owner's top-level
    // window. With that window's centre at (960, 540), a dialog of 560 by 380 has its centre at
    // (279, 189) and is moved to (681, 351).
    if (owner)
        move(owner->window()->geometry().center() - rect().center());
}

// Tests Rows again although the button is disabled without them, because the method is public and
// can be called directly.
void TCallerForm::EditClient()
{
    if (Rows.isEmpty())
        return;
    TClientRequest r;
    r.owner = this;
    r.clientGUID = ClientGUID;
    r.category = Category;
    r.banner = QStringLiteral("Editing existing client");
    ModuleRegistry::instance().open(r);
}

// Reached from the button and from a double click in the list. With no current item the index is
// -1, and false is returned without opening anything.
bool TCallerForm::View()
{
    const int i = lvAppVend->indexOfTopLevelItem(lvAppVend->currentItem());
    if (i < 0 || i >= Rows.size())
        return false;
    const TCallerRow& r = Rows.at(i);
    // Lives until the method returns, so it also covers the opening of the record.
    TWaitCursor busy;
    // The record is opened for this dialog's parent where there is one, so that it does not depend
    // on the caller dialog, which may be closed first.
    QWidget* opener = parentWidget() ? parentWidget() : this;
    return OpenHouseOrApplicant(opener, r.IsProp, r.GUID);
}

} // namespace hlm::lookups
