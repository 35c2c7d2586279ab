/*
 * Asks for a name in a small fixed-size dialog and closes with OK only when the name passes the
 * check. The constructor wires the button to saveClicked, which either accepts the dialog or
 * beeps, shows the message and leaves the dialog open with the text still there to correct. The
 * result stays in NewFileName for the caller to read.
 */
#include "shell/common/SaveAsFrm.h"

#include "platform/text/HWText.h"
#include "platform/widgets/HWMisc.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace hlm {

TSaveAsForm::TSaveAsForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SaveAsForm"));
    setWindowTitle(QStringLiteral("Save As"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    auto* label = new QLabel(QStringLiteral("&Template Name"), this);
    NewFileName = new QLineEdit(this);
    NewFileName->setObjectName(QStringLiteral("NewFileName"));
    NewFileName->setMinimumWidth(240);
    label->setBuddy(NewFileName);
    SpeedButton1 = new QPushButton(QStringLiteral("&Save"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    // As the default button it also answers Enter in the edit field, so both ways of saving pass
    // through saveClicked.
    SpeedButton1->setDefault(true);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(NewFileName, 1);
    layout->addWidget(SpeedButton1);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(SpeedButton1, &QPushButton::clicked, this, &TSaveAsForm::saveClicked);
    CentreFormOnControl(this, owner);
}

QString TSaveAsForm::InvalidNameMessage()
{
    return QStringLiteral("Invalid filename");
}

void TSaveAsForm::saveClicked()
{
    // Trimming serves the blank test only: the caller gets the text as typed, outer spaces
    // included.
    if (!IsValidFileName(NewFileName->text()) || NewFileName->text().trimmed().isEmpty()) {
        QApplication::beep();
        ShowMessageDlg(this, InvalidNameMessage(), mtConfirmation, {mbOK});
        return;
    }
    accept();
}

} // namespace hlm
