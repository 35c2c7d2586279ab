/*
 * Asks for a document name in an editable combo box and closes with OK only when the name is
 * acceptable. The caller fills cbStoredDocs beforehand and reads its text afterwards. In between,
 * saveClicked either accepts the dialog or warns and keeps it open.
 */
#include "shell/common/StoredDocFrm.h"

#include "platform/text/HWText.h"
#include "platform/widgets/HWMisc.h"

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
    auto* label = new QLabel(QStringLiteral("Doc &Name"), this);
    cbStoredDocs = new QComboBox(this);
    cbStoredDocs->setObjectName(QStringLiteral("cbStoredDocs"));
    // This must come before lineEdit() is used, which is null while the box is not editable.
    cbStoredDocs->setEditable(true);
    // Without this, Enter would add the typed text to the list of stored names.
    cbStoredDocs->setInsertPolicy(QComboBox::NoInsert);
    cbStoredDocs->lineEdit()->setMaxLength(NameMax);
    cbStoredDocs->setMinimumContentsLength(NameMax);
    label->setBuddy(cbStoredDocs);
    btnSave = new QPushButton(QStringLiteral("&Save"), this);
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
    return QStringLiteral("The characters '\\', '/', ':', '*', '?', '\"', '<', '>' and '|'are not allowed in the Doc Name!");
}

void TStoredDocForm::saveClicked()
{
    const QString name = cbStoredDocs->currentText();
    // A name of spaces alone is refused, but outer spaces around other text stay in what the
    // caller reads.
    if (!IsValidFileName(name) || name.trimmed().isEmpty()) {
        QApplication::beep();
        ShowMessageDlg(this, BadNameMessage(), mtWarning, {mbOK});
        return;
    }
    accept();
}

} // namespace hlm
