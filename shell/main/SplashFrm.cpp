/*
 * Builds a fixed-size, frameless window that stays on top, and moves its progress bar one step for
 * each call of Advance. The caller may set the bar's starting value through PB().
 */
#include "shell/main/SplashFrm.h"

#include "shell/data/StartupTimings.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace hlm {

TSplashForm::TSplashForm(QWidget* owner, const QString& notice)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    // Closing only hides the widget, so pointers to it stay valid until something deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFixedSize(420, 200);

    auto* title = new QLabel(QStringLiteral("Hollowmere"), this);
    QFont big = title->font();
    big.setPointSize(24);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);

    auto* loading = new QLabel(QStringLiteral("Loading..."), this);
    loading->setAlignment(Qt::AlignCenter);

    m_pb = new QProgressBar(this);
    m_pb->setObjectName(QStringLiteral("PB"));
    m_pb->setRange(0, LastStartupStep);
    m_pb->setValue(0);
    m_pb->setTextVisible(false);

    m_notice = new QLabel(notice, this);
    m_notice->setObjectName(QStringLiteral("lblNotice"));
    m_notice->setAlignment(Qt::AlignCenter);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(24, 24, 24, 16);
    box->addWidget(title);
    box->addWidget(loading);
    box->addStretch();
    box->addWidget(m_pb);
    box->addWidget(m_notice);

    // Centred over the main window, else the screen.
    const QRect area = owner && owner->isVisible() ? owner->frameGeometry()
                                                   : QGuiApplication::primaryScreen()->availableGeometry();
    // rect() is already final because setFixedSize ran above; subtracting its centre turns the
    // wanted centre into a top-left corner.
    move(area.center() - rect().center());
}

void TSplashForm::Advance()
{
    // Capped because QProgressBar ignores a value beyond its range.
    m_pb->setValue(std::min(m_pb->value() + 1, m_pb->maximum()));
    // Painted directly, since loading work may keep the event loop from delivering an ordinary
    // update.
    m_pb->repaint();
}

} // namespace hlm
