/*
 * Shows whether address data is loaded and lets the user replace it from a CSV file. LoadExecute
 * asks for the file and LoadFile imports it into m_dataFile, keeping the window painted from the
 * progress callback. After a successful import the new file is put to use and the status text is
 * rebuilt from the file on disk. m_loading and the disabled buttons keep a second load from
 * starting meanwhile.
 */
#include "AddressDataFrm.h"

#include "AFDData.h"
#include "AddressFrm.h"
#include "AddressImport.h"
#include "FileChooser.h"
#include "HWMisc.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace hlm {

QString AddressDataStatusText(const QString& dataFile)
{
    const QFileInfo info(dataFile);
    // An empty path, a missing file and a file of zero bytes all count as no data.
    if (dataFile.isEmpty() || !info.exists() || info.size() == 0)
        return QStringLiteral("No address data is loaded yet: the postcode look-up finds nothing until a file of "
                              "addresses is loaded here.");
    // The load time is the file's last modification time, so anything else that writes to the file
    // changes the date shown.
    return QStringLiteral("Address data loaded on %1 is in use.").arg(info.lastModified().toString(QStringLiteral("dd/MM/yyyy HH:mm")));
}

TAddressDataForm::TAddressDataForm(QWidget* owner, const QString& dataFile) : QDialog(owner), m_dataFile(dataFile)
{
    setObjectName(QStringLiteral("AddressDataForm"));
    setWindowTitle(QStringLiteral("Address Data"));
    auto* root = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral("Load the addresses the postcode look-up searches from a CSV file. Its first row names "
                       "the columns: Postcode (required), Property, Street, Locality, Town, County and Country."),
        this);
    intro->setWordWrap(true);
    root->addWidget(intro);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);
    root->addWidget(lblStatus);
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    // At rest the bar has the range 0 to 1 and no text: 0 is empty, 1 is full after a load.
    pbProgress->setRange(0, 1);
    pbProgress->setValue(0);
    pbProgress->setFormat(QString());
    root->addWidget(pbProgress);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnLoad = new QPushButton(QStringLiteral("Load File..."), this);
    btnLoad->setObjectName(QStringLiteral("btnLoad"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnLoad);
    buttons->addWidget(btnClose);
    root->addLayout(buttons);
    connect(btnLoad, &QPushButton::clicked, this, &TAddressDataForm::LoadExecute);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumWidth(460);
    // Comes last because it writes to lblStatus, which has to exist by then.
    showStatus();
}

void TAddressDataForm::showStatus()
{
    lblStatus->setText(AddressDataStatusText(m_dataFile));
}

void TAddressDataForm::LoadExecute()
{
    const QString file = ChooseOpenFileName(this, QStringLiteral("Load Address Data"), QString(),
                                            QStringLiteral("CSV files (*.csv);;All files (*)"));
    // An empty name means the user cancelled the choice, and the current data stays as it is.
    if (!file.isEmpty())
        LoadFile(file);
}

// Returns false when a load is already running or the import throws, true otherwise, even if no
// row could be used.
bool TAddressDataForm::LoadFile(const QString& csvFile)
{
    // The import handles events while it runs, so this function could be entered again before the
    // first call has finished.
    if (m_loading)
        return false;
    m_loading = true;
    btnLoad->setEnabled(false);
    btnClose->setEnabled(false);
    // The rows read so far; the file's length is not known in rows.
    pbProgress->setRange(0, 0);
    pbProgress->setFormat(QStringLiteral("%v"));
    AddressImportResult result;
    QString error;
    try {
        result = ImportAddressCsv(csvFile, m_dataFile, [this](qint64 rows) {
            lblStatus->setText(QStringLiteral("Loading... %1 rows read").arg(QLocale().toString(rows)));
            // Lets the label and bar repaint during the import, which runs in this thread. User
            // input is held back, not discarded, and is delivered once normal event handling
            // resumes.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // The window is restored on success and failure alike, before the error message opens, so it
    // is usable again afterwards.
    m_loading = false;
    btnLoad->setEnabled(true);
    btnClose->setEnabled(true);
    pbProgress->setRange(0, 1);
    pbProgress->setValue(error.isEmpty() ? 1 : 0);
    pbProgress->setFormat(QString());
    // An empty error text is the sign of success. On failure the status is read again, since the
    // label still shows the last row count.
    if (!error.isEmpty()) {
        showStatus();
        ShowMessageDlg(this, QStringLiteral("The address data could not be loaded from %1: %2")
                                 .arg(QFileInfo(csvFile).fileName(), error),
                       mtError, {mbOK});
        return false;
    }
    // The new data is in use at once, here and in every address entry.
    UseAddressDataFile(m_dataFile);
    // A file with no usable row is still a completed load, but imported is then 0 and address
    // entry is told there are no addresses.
    SetAddressEntryEnvironment(result.imported > 0, AddressLocaleCountry());
    showStatus();
    // Appended after showStatus, which replaces the whole label. With 1200 imported and 3 skipped,
    // the added sentence gives both counts, grouped as the user's locale writes numbers.
    lblStatus->setText(lblStatus->text() + QLatin1Char(' ') +
                       QStringLiteral("%1 addresses loaded, %2 rows without a usable postcode skipped.")
                           .arg(QLocale().toString(result.imported), QLocale().toString(result.skipped)));
    return true;
}

} // namespace hlm
