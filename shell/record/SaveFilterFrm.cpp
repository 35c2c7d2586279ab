/*
 * Picks a filter name in one of two modes, set by the constructor's save flag, and leaves loading,
 * saving and deleting to the caller. Both modes build the same widgets and hide the buttons they
 * do not need. A button ends the dialog through done with a Result code, after which FilterName
 * still gives the name.
 */
#include "shell/record/SaveFilterFrm.h"

#include "platform/widgets/HWMisc.h"
#include "shell/data/SavedFilters.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hlm {

TSaveFilterForm::TSaveFilterForm(QWidget* owner, const QStringList& names, bool save) : QDialog(owner)
{
    setObjectName(QStringLiteral("SaveFilterForm"));
    setWindowTitle(save ? QStringLiteral("Save Filter") : QStringLiteral("Load Filter"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Name"), this));
    cbFilterName = new QComboBox(this);
    cbFilterName->setObjectName(QStringLiteral("cbFilterName"));
    cbFilterName->setMinimumWidth(200);
    row->addWidget(cbFilterName, 1);
    layout->addLayout(row);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnSave = new QPushButton(QStringLiteral("Save"), this);
    btnLoad = new QPushButton(QStringLiteral("Load"), this);
    btnDelete = new QPushButton(QStringLiteral("Delete"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnLoad->setObjectName(QStringLiteral("btnLoad"));
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    for (QPushButton* b : {btnSave, btnLoad, btnDelete}) {
        // Buttons in a dialog are auto-default unless told otherwise and would take Enter when
        // focused; this leaves Enter to the one made default below.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    if (save) {
        cbFilterName->setEditable(true);
        cbFilterName->lineEdit()->setMaxLength(FilterNameLength());
        // Without NoInsert, pressing Enter would add the typed text to the list.
        cbFilterName->setInsertPolicy(QComboBox::NoInsert);
        cbFilterName->addItem(DefaultFilterName);
        // The default name is already first, so it is skipped here: saved names A, <Default>, B
        // give <Default>, A, B.
        for (const QString& name : names)
            if (name != DefaultFilterName)
                cbFilterName->addItem(name);
        btnLoad->hide();
        btnDelete->hide();
        btnSave->setDefault(true);
    } else {
        cbFilterName->setEditable(false);
        cbFilterName->addItems(names);
        // With no saved names nothing is selected, so FilterName is empty: Load does nothing and
        // Delete beeps.
        cbFilterName->setCurrentIndex(names.isEmpty() ? -1 : 0);
        btnSave->hide();
        btnLoad->setDefault(true);
    }

    connect(btnSave, &QPushButton::clicked, this, [this] { closeWithName(SaveOrLoad); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { closeWithName(Delete); });
    connect(btnLoad, &QPushButton::clicked, this, [this] {
        if (FilterName().isEmpty())
            return; // nothing to load
        done(SaveOrLoad);
    });
    if (owner)
        CentreFormOnControl(this, owner);
}

QString TSaveFilterForm::FilterName() const
{
    // Trimmed, so a name of spaces alone counts as empty and closeWithName turns it down.
    return cbFilterName->currentText().trimmed();
}

void TSaveFilterForm::closeWithName(int result)
{
    if (FilterName().isEmpty()) {
        QApplication::beep();
        return;
    }
    done(result);
}

} // namespace hlm
