#pragma once

#include "SqlDataset.h"

#include <QWidget>
#include <memory>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace hlm {

class TAdminListBar;
class TCheckListEdit;
class TColourEdit;
class TFieldLinks;
class TGrid;

// "User Administration": the users of the branch with their rights, diary,
// e-mail and dashboard settings, passwords, signature pictures and monthly
// targets. Given a user (PassedUserGUID), it edits only that user and cannot
// add, clone or delete.
class TUserAdminForm : public QWidget {
    Q_OBJECT
public:
    explicit TUserAdminForm(QWidget* owner, const QString& userGUID = {});
    ~TUserAdminForm() override;

    QString PassedUserGUID;

    TAdminListBar* barUsers = nullptr;
    TAdminListBar* barTargets = nullptr;
    QAction* aClone = nullptr;
    QAction* aResetPassword = nullptr;
    QAction* aSetPassword = nullptr;
    QAction* aMailPassword = nullptr;
    QAction* aSignature = nullptr;
    QLineEdit* edTestEmail = nullptr;
    QPushButton* btnTest = nullptr;
    QLabel* imgSignature = nullptr;
    // The days worked (one bit a day from Sunday) and the diary colour of the user.
    TCheckListEdit* edWorkdays = nullptr;
    TColourEdit* edDiaryColour = nullptr;
    // "Emails": sending in the background, shown but not changeable here, with its warning.
    QGroupBox* grpEmails = nullptr;
    QCheckBox* cbSendEmailInThread = nullptr;
    TGrid* gUsers = nullptr;
    TGrid* gTargets = nullptr;

    TQuery& qUsers() { return *m_users; }
    TQuery& tblTargets() { return *m_targets; }

    void aCloneExecute();
    void aResetPasswordExecute();
    void aSetPasswordExecute();
    void aMailPasswordExecute();
    void aSignatureExecute();
    void aTestExecute();
    void UpdateActions();

private:
    void usersBeforePost(TDataSet& ds);
    void usersAfterPost();
    void usersAfterScroll();
    bool checkDelete(TDataSet& ds);
    void showSignature();

    std::unique_ptr<TQuery> m_users;
    std::unique_ptr<TQuery> m_targets;
    std::unique_ptr<TFieldLinks> m_links; // after m_users: goes before it
    QList<int> m_targetKinds;
    bool m_allBranches = false;
};

} // namespace hlm
