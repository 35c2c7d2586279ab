#pragma once

#include "sales/lookups/LookupRules.h"

#include <QDialog>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace hlm {

class THWDataModule;

namespace lookups {

// "Incoming Call from Client": the client an e-mail address belongs to, with
// the properties and applicants linked to it, to open the right record.
class TCallerForm : public QDialog {
    Q_OBJECT
public:
    TCallerForm(QWidget* owner, THWDataModule& dm, const QString& clientGUID, const QString& detail, int category);

    QString ClientGUID;
    QString Detail;
    int Category = 0;

    QLineEdit* edName = nullptr;
    QLineEdit* edDetail = nullptr;
    QLineEdit* edCategory = nullptr;
    QTreeWidget* lvAppVend = nullptr;
    QPushButton* btnEditClient = nullptr;
    QPushButton* btnView = nullptr;
    QList<TCallerRow> Rows;

    void EditClient();
    // The focused row's record; false when there is none.
    bool View();

private:
    THWDataModule& m_dm;
};

} // namespace lookups
} // namespace hlm
