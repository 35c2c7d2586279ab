/*
 * Builds a frameless modal-style question with a large red heading, a warning icon, wrapped
 * message text and two loud buttons. It ends through done() with one of three results: mrYes or
 * mrNo from the buttons, mrCancel when the window is closed from outside. Escape is swallowed, so
 * callers must expect mrCancel but will not get it from that key.
 */
#include "platform/widgets/WarningDlgOkFrm.h"

#include "platform/widgets/HWMisc.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace hlm {

TWarningDlgOkForm::TWarningDlgOkForm(QWidget* owner, const QString& msg)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("WarningDlgOkForm"));
    setWindowTitle(tr("Warning!!!"));

    auto* title = new QLabel(tr("Warning!!!"), this);
    title->setObjectName(QStringLiteral("lblWarning"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    QFont big = title->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    title->setFont(big);
    title->setStyleSheet(QStringLiteral("color: #d00000;"));

    auto* image = new QLabel(this);
    image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    image->setAlignment(Qt::AlignTop);
    m_warningMsg = new QLabel(msg, this);
    m_warningMsg->setObjectName(QStringLiteral("WarningMsg"));
    // Plain text keeps characters such as < and & in the message as written, where the label could
    // otherwise take them for markup.
    m_warningMsg->setTextFormat(Qt::PlainText);
    m_warningMsg->setWordWrap(true);
    m_warningMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Red on yellow in every state, so the question cannot be mistaken for a routine one.
    const QString loud = QStringLiteral(
        "QPushButton { color: red; background-color: yellow; border: 1px solid #b00000; border-radius: 3px;"
        " font-weight: bold; min-width: 90px; min-height: 30px; }"
        " QPushButton:hover, QPushButton:pressed, QPushButton:focus, QPushButton:disabled"
        " { color: red; background-color: yellow; }"
        " QPushButton:pressed { border: 2px solid #b00000; }");
    m_btnYes = new QPushButton(tr("Yes"), this);
    m_btnYes->setObjectName(QStringLiteral("btnYes"));
    m_btnNo = new QPushButton(tr("No"), this);
    m_btnNo->setObjectName(QStringLiteral("cxButton2"));
    for (QPushButton* b : {m_btnYes, m_btnNo}) {
        b->setStyleSheet(loud);
        // With auto-default off, QDialog makes neither button the default, so Enter has no preset
        // answer.
        b->setAutoDefault(false);
    }
    connect(m_btnYes, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(m_btnNo, &QPushButton::clicked, this, [this] { done(mrNo); });

    auto* body = new QHBoxLayout;
    body->addWidget(image, 0, Qt::AlignTop);
    body->addWidget(m_warningMsg, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_btnYes);
    buttons->addSpacing(20);
    buttons->addWidget(m_btnNo);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->addWidget(title);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    // The size is settled before centring. A long message can need more than 460 by 200: a minimum
    // hint of 300 by 260 gives 460 by 260.
    resize(QSize(460, 200).expandedTo(minimumSizeHint()));
    CentreFormOnControl(this, owner);
}

void TWarningDlgOkForm::closeEvent(QCloseEvent* e)
{
    // A close is neither Yes nor No, so it gets a result of its own.
    done(mrCancel);
    e->accept();
}

void TWarningDlgOkForm::keyPressEvent(QKeyEvent* e)
{
    // Neither button is the cancel button: Escape answers nothing.
    if (e->key() == Qt::Key_Escape) {
        // Taken here because QDialog::keyPressEvent would reject the dialog on Escape.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace hlm
