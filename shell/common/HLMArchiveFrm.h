#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;

namespace hlm {

// Asked instead of deleting a record: "Archive" moves it to the archive, with
// the choices to archive the associated purchaser or tenant too (offered only
// when the caller asks) and to edit the client afterwards. Closes with mrYes
// on "Archive"; anything else leaves the record alone.
class THLMArchiveForm : public QDialog {
    Q_OBJECT
public:
    THLMArchiveForm(QWidget* owner, const QString& AMsg, bool ShowProspArchive);

    QLabel* Msg = nullptr;
    QCheckBox* cbArchiveProsp = nullptr;
    QCheckBox* cbEditClient = nullptr;
    QPushButton* btnYes = nullptr;
    QPushButton* btnNo = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace hlm
