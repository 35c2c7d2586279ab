/*
 * Shows the progress of an update run in a small fixed window. The reporter's calls each change a
 * widget and paint it at once, because the run does not return to the event loop between steps.
 * When the run has finished, the button takes the place of the status line, and clicking it
 * reports any problem, emits continued and closes the window. setRun has to be called for the
 * window to refuse closing during a run and to report its problems.
 */
#include "update/Unit1.h"

#include "platform/widgets/HWMisc.h"
#include "update/UpdateRun.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace hlm {

namespace {

QPixmap banner()
{
    QPixmap pm(560, 90);
    QPainter p(&pm);
    QLinearGradient g(0, 0, pm.width(), 0);
    g.setColorAt(0, QColor(18, 52, 86));
    g.setColorAt(1, QColor(64, 128, 180));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(24);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("Hollowmere"));
    return pm;
}

// repaint draws immediately instead of queuing a paint. The other waiting events are then handled,
// but clicks and keys are held back so that they cannot act in the middle of a step.
void processPaint(QWidget* w)
{
    w->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

// CustomizeWindowHint with just the title hint drops the default title bar buttons, including
// close; closeEvent deals with the other ways of closing.
TUpdateForm::TUpdateForm(const QString& dataFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      UpdateReporter(dataFolder)
{
    setWindowTitle(QStringLiteral("Hollowmere"));
    auto* layout = new QVBoxLayout(this);
    auto* image1 = new QLabel(this);
    image1->setPixmap(banner());
    image1->setAlignment(Qt::AlignCenter);
    layout->addWidget(image1);

    Label1 = new QLabel(this);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setMinimumHeight(70);
    layout->addWidget(Label1, 1);

    PB = new QProgressBar(this);
    PB->setRange(0, 100);
    PB->setValue(0);
    PB->setTextVisible(true);
    PB->setFormat(QString());
    layout->addWidget(PB);

    Overall = new QProgressBar(this);
    Overall->setTextVisible(false);
    Overall->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: #2e9b3a; }"));
    layout->addWidget(Overall);

    Label2 = new QLabel(QStringLiteral("Starting Update"), this);
    layout->addWidget(Label2);

    btnOk = new QPushButton(QStringLiteral("Click to Continue"), this);
    btnOk->setVisible(false);
    layout->addWidget(btnOk, 0, Qt::AlignHCenter);
    connect(btnOk, &QPushButton::clicked, this, &TUpdateForm::btnOkClick);

    resize(600, 330);
    // 600 by 330 is the least size: a size hint of 640 by 300 gives 640 by 330.
    setFixedSize(sizeHint().expandedTo(QSize(600, 330)));
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void TUpdateForm::setMessage(const QString& text)
{
    Label1->setText(text);
    processPaint(Label1);
}

void TUpdateForm::showStatus(const QString& text)
{
    Label2->setText(text);
    processPaint(Label2);
}

void TUpdateForm::setTableProgress(const QString& caption, int percent)
{
    PB->setFormat(caption.isEmpty() ? QString() : caption + QStringLiteral("  %p%"));
    // Repeated calls with the same percentage skip the costly repaint. Qt fills in the %p of the
    // format with the percentage.
    if (PB->value() != percent) {
        PB->setValue(percent);
        processPaint(PB);
    }
}

void TUpdateForm::showOverall(int position, int maximum)
{
    // A maximum of 0 would make Qt show a busy indicator instead of a position.
    Overall->setRange(0, maximum);
    Overall->setValue(position);
    processPaint(Overall);
}

void TUpdateForm::runFinished()
{
    Label2->setVisible(false);
    btnOk->setVisible(true);
}

// The window stays on top, so it is hidden before the message box opens. close() still goes
// through closeEvent, which refuses while the run is updating.
void TUpdateForm::btnOkClick()
{
    hide();
    if (m_run && m_run->RestructureProb())
        ShowMessageDlg(nullptr, UpdateRun::problemMessage(), mtError, {mbOK});
    emit continued();
    close();
}

void TUpdateForm::closeEvent(QCloseEvent* event)
{
    // With no run set, the window closes freely.
    if (m_run && m_run->Updating()) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace hlm
