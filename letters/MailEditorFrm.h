#pragma once

#include "letters/MailEditor.h"

#include <QDialog>
#include <QHash>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextCursor;
class QTextEdit;
class QToolButton;

namespace hlm {
class LetterDocument;
struct TMailSentAlert;
}

namespace hlm::letters {

struct TCustomerLetter;

// What the e-mail editor works with; FromProgram() fills it from the logged-in
// program, tests give their own.
struct TMailEditorSetup {
    QString ThisEmail;     // the sender when the caller gives none
    QString LoginUserName; // the "Me:" entry of CC and BCC
    QString BranchMnem;    // the only merge context of the header and footer
    QString CompanyName;
    bool ShowEmailLogo = false;
    bool ShowWhenEmailSent = false;
    bool PinNotification = false;
    QString TempFolder;    // where pictures are written and temporary attachments live
    // Sends one message (SendSMTPMessage for the logged-in user); false with the reason.
    std::function<bool(const MailMessage&, QString* failure)> Send;
    // Stores the sent item in the letter history; its GUID.
    std::function<QString(const TCustomerLetter&)> Store;
    // Tells the main window the mail went.
    std::function<void(QWidget* from, const TMailSentAlert&)> ShowAlert;
    static TMailEditorSetup FromProgram();
};

// A ";"-separated address field whose drop-down offers named addresses:
// choosing one appends its address.
class TMailAddressEdit : public QWidget {
    Q_OBJECT
public:
    explicit TMailAddressEdit(QWidget* parent = nullptr);
    QString value() const;
    void setValue(const QString& value);
    void addOffer(const TMailOffer& offer);
    const QList<TMailOffer>& offers() const { return m_offers; }
    // Appends the offer's address unless the field already holds it.
    void choose(int offerIndex);
    QLineEdit* edit() const { return m_edit; }

signals:
    void changed();

private:
    QLineEdit* m_edit = nullptr;
    QToolButton* m_pick = nullptr;
    QList<TMailOffer> m_offers;
};

// "Email Editor": composes and sends every e-mail of the program, stores it in
// the letter history and closes with OK once sent (No when the send failed,
// Cancel when cancelled). Created hidden, the caller calls aSendExecute() and
// reads HasBeenSent.
class TMailEditorForm : public QDialog {
    Q_OBJECT
public:
    TMailEditorForm(QWidget* owner, const QString& eFrom, const QString& eTo, const QString& hGUID,
                    const QString& pGUID, const QString& cGUID, const QString& passGUID, const QString& subject,
                    int lMode, bool batchMode, bool forceStoreApp, TMailEditorSetup setup = TMailEditorSetup::FromProgram());
    ~TMailEditorForm() override;

    // A merged letter (none: an empty body) between the e-mail header and footer.
    void AssignLetter(const LetterDocument* letter);
    // A plain text between header and footer.
    void AssignText(const QString& s);
    // Rebuilds the attachment bar from AttList.
    void ResetAttachmentListView();
    // Adds a file (no warning); shownName: what the recipient sees, else its own name.
    void AddAttachment(const QString& path, const QString& shownName = {});
    // "Add": a file already listed beeps with "This file is already attached!".
    bool AddAttachmentChecked(const QString& path);
    void aDelAttExecute();
    void aSendExecute();
    void updateActions();

    QString IsFrom, IsTo, FailedMessage, PassedGUID;
    int LetterMode = 0;
    QString HouseGUID, ProspGUID, ClientGUID;
    bool ForceStoreApp = false;
    bool MailMergeNeeded = false;
    bool Sending = false;
    bool HasBeenSent = false;
    bool BatchMode = false;
    QStringList AttList;
    QHash<QString, QString> AttNames; // path -> the name the recipient sees
    QStringList HTMLList;
    QString StoredLetterGUID; // the history item of the last send; empty for none

    QLineEdit* edtSubject = nullptr;
    TMailAddressEdit* ToTokenEdit = nullptr;
    TMailAddressEdit* CCTokenEdit = nullptr;
    TMailAddressEdit* BCCTokenEdit = nullptr;
    QComboBox* cboPriority = nullptr;
    QCheckBox* chkReturnReciept = nullptr;
    QTextEdit* WPRichText1 = nullptr;
    QLabel* lblFrom = nullptr;
    QGroupBox* grpAttachments = nullptr;
    QPushButton* btnAddAttachment = nullptr;
    QPushButton* btnDelAttachment = nullptr;
    QPushButton* btnSend = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnHelp = nullptr;
    QToolButton* btnLarger = nullptr;

protected:
    void reject() override;

private:
    void gatherRecipients();
    void composeBody(const std::function<void(QTextCursor&)>& insertBody);
    QString standardLetterHtml(char kind) const;
    void mergeHeaderAndFooter();
    void openAttachment(const QString& path);
    QString attachmentName(const QString& path) const;
    void openLargerEditor();
    void showPicturePlaceholders();

    TMailEditorSetup m_setup;
    QHBoxLayout* m_attBar = nullptr;
};

} // namespace hlm::letters
