#pragma once

#include "applicants/api/ApplicantWindows.h"

#include <QDialog>
#include <QList>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace hlm {

class TFieldLinks;
class THWDataModule;
class TTable;

// "AML Risk Assessment": the money-laundering risk of one party (an applicant,
// or a property's vendor), one AMLRisk row each. Answers score at once; the
// total calls for the AML officer at 9 or more. "Save" stamps the user and the
// time and writes the row (with a vendor's new referral in the activity log)
// in one transaction; "Cancel" drops the changes.
class TAMLRiskForm : public QDialog {
    Q_OBJECT
public:
    explicit TAMLRiskForm(const TAMLRiskRequest& request, QWidget* owner = nullptr);
    ~TAMLRiskForm() override;

    bool Mandatory = false;
    bool Started = false;

    TTable& qAMLRisks() { return *m_q; }
    // One combo per question (hidden where not asked), with its score beside it.
    QList<QComboBox*> Answers;
    QList<QLineEdit*> Scores;
    QLineEdit* edTotalScore = nullptr;
    QCheckBox* cbReferred = nullptr;
    QLineEdit* edDateReferred = nullptr;
    QPushButton* btnClearDate = nullptr;
    QPushButton* btnToday = nullptr;
    QLabel* lblNormalRisk = nullptr;
    QLabel* lblHighRisk = nullptr;
    QPlainTextEdit* edFeedback = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;

    void aSaveExecute();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void answerChanged(const QString& column);
    void referredChanged();
    void setReferralDate(const QDate& date);
    void showVerdict();
    void updateActions();
    bool editing() const;

    THWDataModule& m_dm;
    TAMLRiskRequest m_request;
    std::unique_ptr<TTable> m_q;
    std::unique_ptr<TFieldLinks> m_links;
};

} // namespace hlm
