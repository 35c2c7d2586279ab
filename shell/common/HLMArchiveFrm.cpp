/*
 * Asks whether to archive, and reports the answer as the dialog's result code. The constructor
 * builds the whole window and wires each button to done with its own code. The caller then reads
 * the two check boxes through the public pointers, so the form must still exist at that point.
 */
#include "shell/common/HLMArchiveFrm.h"

#include "platform/widgets/HWMisc.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace hlm {

THLMArchiveForm::THLMArchiveForm(QWidget* owner, const QString& AMsg, bool ShowProspArchive) : QDialog(owner)
{
    setObjectName(QStringLiteral("HLMArchiveForm"));
    setWindowTitle(QStringLiteral("Archive"));
    // No title-bar close: the question is answered with one of the two buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    Msg = new QLabel(AMsg, this);
    Msg->setObjectName(QStringLiteral("Msg"));
    Msg->setWordWrap(true);
    Msg->setAlignment(Qt::AlignCenter);
    Msg->setMinimumSize(280, 48);
    layout->addWidget(Msg);
    cbArchiveProsp = new QCheckBox(QStringLiteral("Archive associated purchaser/lettee?"), this);
    cbArchiveProsp->setObjectName(QStringLiteral("cbArchiveProsp"));
    // A hidden box keeps its unchecked default, so the caller can read it without first asking
    // whether it was offered.
    cbArchiveProsp->setVisible(ShowProspArchive);
    layout->addWidget(cbArchiveProsp);
    cbEditClient = new QCheckBox(QStringLiteral("Edit client after archiving?"), this);
    cbEditClient->setObjectName(QStringLiteral("cbEditClient"));
    layout->addWidget(cbEditClient);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnYes = new QPushButton(QStringLiteral("Archive"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnNo = new QPushButton(QStringLiteral("Don't Archive"), this);
    btnNo->setObjectName(QStringLiteral("btnNo"));
    buttons->addWidget(btnYes);
    buttons->addWidget(btnNo);
    layout->addLayout(buttons);
    connect(btnYes, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(btnNo, &QPushButton::clicked, this, [this] { done(mrNo); });
    // The size is fixed last, when the message and the rows are in place and a hidden check box no
    // longer claims room.
    setFixedSize(sizeHint());
}

// Centring waits for the show event, when the size is final, and is repeated at each show. With
// the owner's centre at (800, 500) on screen and a form of 300 x 150, whose own centre is (149,
// 74), the form goes to (651, 426).
void THLMArchiveForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QWidget* owner = parentWidget())
        move(owner->mapToGlobal(owner->rect().center()) - rect().center());
}

} // namespace hlm
