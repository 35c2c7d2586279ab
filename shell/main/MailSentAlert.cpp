/*
 * Builds a small panel inside its owner that says whom a mail went to. Both buttons and the timer
 * end in close(), which also deletes the panel because of WA_DeleteOnClose, so a pointer to it
 * must not be kept beyond that. The panel does not follow its owner: place() has to be called once
 * it is built and again when the owner's size changes.
 */
#include "shell/main/MailSentAlert.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace hlm {

namespace {

constexpr int Margin = 12;

} // namespace

TMailSentAlertWindow::TMailSentAlertWindow(QWidget* owner, const TMailSentAlert& alert)
    : QFrame(owner), m_alert(alert)
{
    setObjectName(QStringLiteral("MailSentAlert"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);

    auto* caption = new QLabel(QStringLiteral("Email Sent"), this);
    caption->setObjectName(QStringLiteral("lblCaption"));
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    auto* text = new QLabel(alert.Recipients, this);
    text->setObjectName(QStringLiteral("lblText"));
    text->setWordWrap(true);
    // Plain text, so that angle brackets around an address are shown and not read as markup.
    text->setTextFormat(Qt::PlainText);

    m_open = new QPushButton(QStringLiteral("Letter History"), this);
    m_open->setObjectName(QStringLiteral("btnOpen"));
    m_open->setVisible(!alert.LetterGUID.isEmpty());
    connect(m_open, &QPushButton::clicked, this, [this] {
        emit openClicked(m_alert.LetterGUID);
        close();
    });
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("btnClose"));
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_open);
    buttons->addWidget(m_close);
    auto* box = new QVBoxLayout(this);
    box->addWidget(caption);
    box->addWidget(text);
    box->addLayout(buttons);
    setFixedWidth(300);
    adjustSize();

    // A pinned alert gets no timer, and m_timer stays null.
    if (!alert.Pinned) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, &QWidget::close);
        m_timer->start(ShowForMs);
    }
}

void TMailSentAlertWindow::setCanOpen(bool can)
{
    m_open->setEnabled(can);
}

void TMailSentAlertWindow::place()
{
    // In an owner of 1000 by 700, a panel of 300 by 100 goes to 688, 588.
    if (QWidget* owner = parentWidget())
        move(owner->width() - width() - Margin, owner->height() - height() - Margin);
    raise();
}

} // namespace hlm
