/*
 * Puts a window around a branch upload: the constructor builds the widgets and hangs its callbacks
 * on the upload, which reports through them. Start calls the upload on the window's own thread;
 * the calls handed to runBlocking go to a worker while a local event loop keeps the window alive,
 * so Cancel can get through in the middle. Uploading() decides whether Start is offered and
 * whether Cancel stops the upload or closes the window.
 */
#include "shell/exchange/UploadFrm.h"

#include "shell/data/DataModule.h"
#include "platform/security/InstallSettings.h"
#include "shell/common/ModuleRegistry.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QThread>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace hlm {

// m_upload is built from *m_ftp, so m_ftp must stay declared before it: members are built in that
// order and destroyed in reverse.
TUploadForm::TUploadForm(std::unique_ptr<FileTransfer> ftp, const QString& branchMnem, const QString& workFolder,
                         QWidget* parent)
    : QDialog(parent), m_ftp(std::move(ftp)), m_upload(*m_ftp, branchMnem, workFolder)
{
    setObjectName(QStringLiteral("UploadForm"));
    setWindowTitle(QStringLiteral("Upload"));
    resize(560, 400);
    edLog = new QPlainTextEdit(this);
    edLog->setObjectName(QStringLiteral("edLog"));
    edLog->setReadOnly(true);
    PB = new QProgressBar(this);
    PB->setObjectName(QStringLiteral("PB"));
    PB->setRange(0, 100);
    PB->setValue(0);

    aStart = new QAction(QStringLiteral("Start"), this);
    aStart->setObjectName(QStringLiteral("aStart"));
    aCancel = new QAction(QStringLiteral("Cancel"), this);
    aCancel->setObjectName(QStringLiteral("aCancel"));
    m_start = new QPushButton(aStart->text(), this);
    m_cancel = new QPushButton(aCancel->text(), this);
    connect(m_start, &QPushButton::clicked, aStart, &QAction::trigger);
    connect(m_cancel, &QPushButton::clicked, aCancel, &QAction::trigger);
    connect(aStart, &QAction::triggered, this, &TUploadForm::aStartExecute);
    connect(aCancel, &QAction::triggered, this, &TUploadForm::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_start);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edLog, 1);
    layout->addWidget(PB);
    layout->addLayout(buttons);

    m_upload.owner = this;
    // Lines and progress may come from the transfer's thread: the widgets take
    // them on their own thread.
    m_upload.onLog = [this](const QString& line) {
        // The line is captured by value because the append runs later; with this as the context,
        // the call is dropped if the window is gone by then.
        QMetaObject::invokeMethod(this, [this, line] { edLog->appendPlainText(line); }, Qt::QueuedConnection);
    };
    m_upload.onProgress = [this](int position, int maximum) {
        QMetaObject::invokeMethod(
            this,
            [this, position, maximum] {
                // A range of 0 to 0 would turn the bar into a busy indicator, so the maximum is at
                // least 1. Position 7 of 5 shows as 5.
                PB->setRange(0, qMax(1, maximum));
                PB->setValue(qBound(0, position, qMax(1, maximum)));
            },
            Qt::QueuedConnection);
    };
    // Every call that waits on the server runs on a worker; this thread keeps
    // handling the window (Cancel among it) until the call returns.
    m_upload.runBlocking = [](const std::function<void()>& call) {
        QEventLoop loop;
        std::unique_ptr<QThread> worker(QThread::create(call));
        // Connected before the start: the signal is queued to this thread, so a call that ends
        // before exec() still ends the loop.
        QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
        worker->start();
        loop.exec();
        // finished is emitted just before the thread ends, and a QThread must not be destroyed
        // while it runs.
        worker->wait();
    };
    if (auto* client = dynamic_cast<FtpClient*>(m_ftp.get()))
        client->onStatus = [this](const QString& status) { m_upload.Log(status); };
    updateActions();
}

TUploadForm::~TUploadForm() = default;

void TUploadForm::reject()
{
    // The dialog stays open here; a further Cancel closes it once the upload has stopped.
    if (m_upload.Uploading()) {
        m_upload.Cancel();
        return;
    }
    QDialog::reject();
}

void TUploadForm::updateActions()
{
    aStart->setEnabled(!m_upload.Uploading());
    m_start->setEnabled(aStart->isEnabled());
}

void TUploadForm::aStartExecute()
{
    if (m_upload.Uploading())
        return;
    // Clicks are still delivered while runBlocking's loop waits, so Start goes off before the
    // call.
    aStart->setEnabled(false);
    m_start->setEnabled(false);
    m_upload.Start();
    updateActions();
}

TUploadForm* CreateUploadForm(QWidget* owner)
{
    if (!HWDataModule)
        return nullptr;
    const THLMSettings& settings = HWDataModule->Settings;
    const TUploadAccount account = UploadAccountFrom(settings, InstallSettings(HWDataModule->DataFolder));
    const QString folder = QDir(settings.Session.MyTempFolder.isEmpty() ? QDir::tempPath() : settings.Session.MyTempFolder)
                               .filePath(QStringLiteral("CSDir"));
    auto* form = new TUploadForm(std::make_unique<FtpClient>(FtpSettingsFor(account)), settings.Branch.ThisBranchRef,
                                 folder, owner);
    form->upload().processedListFile = QDir(HWDataModule->DataFolder).filePath(QStringLiteral("ActionFilesProcessed.txt"));
    return form;
}

void RegisterUploadForm()
{
    ModuleRegistry::instance().add<TUploadRequest>(
        [](const TUploadRequest& r) -> QWidget* { return CreateUploadForm(r.owner); });
}

} // namespace hlm
