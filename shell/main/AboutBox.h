#pragma once

#include <QDialog>

class QLabel;

namespace hlm {

// The About box: the product, its version, the notice of the main window's
// first status-bar panel, and the maker's support address and web site.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    TAboutBox(QWidget* owner, const QString& notice, const QString& supportEmail, const QString& webSite);

    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Notice = nullptr;
    QLabel* SupportEmail = nullptr;
    QLabel* WebSite = nullptr;
};

} // namespace hlm
