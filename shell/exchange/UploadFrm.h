#pragma once

#include "platform/core/WindowRequest.h"

#include "shell/exchange/BranchUpload.h"

#include <QDialog>
#include <memory>

class QAction;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace hlm {

// The upload window ("Upload"): Start runs a branch-exchange upload and shows
// its log and progress; the window stays open afterwards so the log can be read,
// and Cancel closes it.
class TUploadForm : public QDialog {
    Q_OBJECT
public:
    // ftp: the server's session, owned by the window; the rest as TBranchUpload.
    TUploadForm(std::unique_ptr<FileTransfer> ftp, const QString& branchMnem, const QString& workFolder,
                QWidget* parent = nullptr);
    ~TUploadForm() override;

    TBranchUpload& upload() { return m_upload; }
    QAction* aStart = nullptr;
    QAction* aCancel = nullptr;
    QPlainTextEdit* edLog = nullptr;
    QProgressBar* PB = nullptr;

    // While an upload runs, Cancel (and closing the window) stops it instead.
    void reject() override;

private:
    void aStartExecute();
    void updateActions();

    std::unique_ptr<FileTransfer> m_ftp;
    TBranchUpload m_upload;
    QPushButton* m_start = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Makes the window from the data module's settings: the exchange account, this
// branch and the user's temporary folder.
TUploadForm* CreateUploadForm(QWidget* owner);

// Opens the upload window (modal) through the module registry.
using TUploadRequest = TOwnedWindowRequest<struct TUploadTag>;

// Adds the window to the module registry (the main window's "Upload Changes").
void RegisterUploadForm();

} // namespace hlm
