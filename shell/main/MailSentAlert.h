#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;
class QTimer;

namespace hlm {

// What the letters subsystem tells the main window about a mail it has sent.
struct TMailSentAlert {
    QString Recipients;   // the alert's text
    QString LetterGUID;   // the stored letter (CustomerLetters); empty when none was stored
    bool Pinned = false;  // the user's PinNotification: stays until closed
};

// The "Email Sent" alert: a small panel in the main window's lower right
// corner. Its first button opens the letter's history; it is hidden when no
// letter was stored, and disabled while no letter history window is there to
// open. An alert that is not pinned goes by itself after a while.
class TMailSentAlertWindow : public QFrame {
    Q_OBJECT
public:
    static constexpr int ShowForMs = 8000;

    TMailSentAlertWindow(QWidget* owner, const TMailSentAlert& alert);

    const TMailSentAlert& Alert() const { return m_alert; }
    QPushButton* btnOpen() const { return m_open; }
    QPushButton* btnClose() const { return m_close; }
    // Enables the first button while the letter history can be opened.
    void setCanOpen(bool can);
    // Keeps the alert in the owner's lower right corner.
    void place();

signals:
    // The first button: the letter's GUID.
    void openClicked(const QString& letterGUID);

private:
    TMailSentAlert m_alert;
    QPushButton* m_open = nullptr;
    QPushButton* m_close = nullptr;
    QTimer* m_timer = nullptr;
};

} // namespace hlm
