#pragma once

#include "applicants/api/ApplicantWindows.h"
#include "applicants/matching/MatchingDialog.h"

#include <QList>
#include <QPair>
#include <QString>

class QCheckBox;
class QPushButton;
class QWidget;

namespace hlm {

class TCheckListEdit;

// Asked before applicants are matched for properties: new matches and/or the
// applicants matched before, only the user's own applicants, only those of some
// branches, and which applicant statuses take part.
class TProspTypeForm : public TMatchingDialog, public IMatchOptionsDialog {
    Q_OBJECT
public:
    // initials: the logged-in user's (empty: the own-applicants choice is off);
    // branches: name and mnemonic of every branch in name order (one or none:
    // no branch line); statuses: the applicant statuses, description and value.
    TProspTypeForm(QWidget* owner, const QString& initials, bool storeMatches,
                   const QList<QPair<QString, QString>>& branches, const QList<QPair<QString, int>>& statuses);

    MatchChoices Choices() const override;

    QCheckBox* cbNew = nullptr;
    QCheckBox* cbPreviouslyMatched = nullptr;
    QCheckBox* cbOwnNegOnly = nullptr;
    QWidget* layBranches = nullptr; // the line of the branch choice
    TCheckListEdit* cbBranchesCheck = nullptr;
    TCheckListEdit* StatusCheckList = nullptr;
    QPushButton* btnTickAll = nullptr;
    QPushButton* btnUntickAll = nullptr;

public slots:
    void done(int result) override;

private:
    QStringList m_mnems;
    QList<int> m_statuses;
};

} // namespace hlm
