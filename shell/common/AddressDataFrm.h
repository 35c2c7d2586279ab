#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

namespace hlm {

// "Address Data": loads the addresses the postcode look-up searches from a CSV
// file (see ImportAddressCsv for its columns) into the address data file, with
// the rows read shown as it goes. A file that cannot be read is told and leaves
// the data in use as it was; a load puts the new data in use at once.
class TAddressDataForm : public QDialog {
    Q_OBJECT
public:
    TAddressDataForm(QWidget* owner, const QString& dataFile);

    // Asks for the CSV file, then loads it.
    void LoadExecute();
    // Loads the file; true when it was loaded.
    bool LoadFile(const QString& csvFile);

    QLabel* lblStatus = nullptr;
    QProgressBar* pbProgress = nullptr;
    QPushButton* btnLoad = nullptr;
    QPushButton* btnClose = nullptr;

private:
    void showStatus();
    QString m_dataFile;
    bool m_loading = false;
};

// What the address data file holds, as the window says it.
QString AddressDataStatusText(const QString& dataFile);

} // namespace hlm
