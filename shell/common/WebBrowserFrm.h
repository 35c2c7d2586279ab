#pragma once

#include <QStringList>
#include <QWidget>

class QComboBox;
class QPushButton;

namespace hlm {

// The addresses visited in order and the current one. Moving back or forward
// does not record again; a new address after going back is appended at the end.
class TBrowserHistory {
public:
    // Records the address of a navigation (when recording is on), then turns recording on.
    void BeforeNavigate(const QString& address);
    bool CanGoBack() const { return HistoryList.size() >= 2 && HistoryIndex >= 1; }
    bool CanGoForward() const { return HistoryList.size() >= 2 && HistoryIndex < HistoryList.size() - 1; }
    // The address to show: moves the index and turns recording off.
    QString Back();
    QString Forward();

    QStringList HistoryList;
    int HistoryIndex = -1;
    bool UpdateHistory = true;
};

// "Internal Web Browser": an address box with recently used addresses and the
// history; pages open in the system's web browser (http and https only).
class TWebBrowserForm : public QWidget {
    Q_OBJECT

public:
    TWebBrowserForm(QWidget* owner, const QString& address);

    // Goes to the address in the box.
    void FindAddress();
    void GoBack();
    void GoForward();

    QComboBox* cbURL = nullptr;
    QPushButton* btnBack = nullptr;
    QPushButton* btnForward = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnHome = nullptr;
    QPushButton* btnPrint = nullptr;
    TBrowserHistory History;

private:
    void navigate(const QString& address);
    void updateButtons();
    QString m_home;
};

} // namespace hlm
