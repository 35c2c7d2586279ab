/*
 * Builds a one-line dialog around an editable list of names and checks the typed name when Save is
 * pressed. The dialog is accepted only once the name passes both tests; the caller then reads it
 * from cbStoredDocs.
 */
#include "StoredDocFrm.h"

#include "ColumnWidths.h"
#include "HWMisc.h"
#include "StoredDocs.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace hlm {

TStoredDocForm::TStoredDocForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("StoredDocForm"));
    setWindowTitle(QStringLiteral("Save As"));
    auto* label = new QLabel(QStringLiteral("Doc Name"), this);
    cbStoredDocs = new QComboBox(this);
    cbStoredDocs->setObjectName(QStringLiteral("cbStoredDocs"));
    cbStoredDocs->setEditable(true);
    cbStoredDocs->setInsertPolicy(QComboBox::NoInsert);
    // Needs setEditable(true) first: a combo box has no line edit until it is editable.
    LimitToColumn(cbStoredDocs->lineEdit(), QStringLiteral("StoredDocs"), QStringLiteral("StoredName"));
    cbStoredDocs->setMinimumContentsLength(20);
    label->setBuddy(cbStoredDocs);
    btnSave = new QPushButton(QStringLiteral("Save"), this);
    btnSave->setDefault(true);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(cbStoredDocs, 1);
    layout->addWidget(btnSave);
    connect(btnSave, &QPushButton::clicked, this, &TStoredDocForm::saveClicked);
    CentreFormOnControl(this, owner);
}

QString TStoredDocForm::BadNameMessage()
{
    return QStringLiteral("The characters \\ / : * ? \" < > | are not allowed in the Doc Name.");
}

void TStoredDocForm::saveClicked()
{
    const QString name = cbStoredDocs->currentText();
    // Trimming serves this test alone; spaces around an accepted name stay in the text the caller
    // reads.
    if (name.trimmed().isEmpty()) {
        QApplication::beep();
        return;
    }
    if (!IsValidStoredDocName(name)) {
        QApplication::beep();
        ShowMessageDlg(this, BadNameMessage(), mtWarning, {mbOK});
        return;
    }
    // A refused name leaves the dialog open with the text intact for correction.
    accept();
}

} // namespace hlm
