/*
 * Shows and edits the money-laundering risk assessment of an applicant or a vendor, kept as a row
 * of AMLRisk. The constructor opens the row by its parent GUID, or appends one, and links the
 * controls to its columns. A changed answer goes through m_links into the dataset and comes back
 * by OnFieldChanged to answerChanged, which rewrites the score and the total. The dataset's state
 * decides whether Save is enabled, and Started, set at the first show, keeps loading from counting
 * as an edit. aSaveExecute posts the row together with any referral activity, and reject drops the
 * changes.
 */
#include "applicants/aml/AMLRiskFrm.h"

#include "applicants/aml/AMLRiskRules.h"
#include "platform/db/Guid.h"
#include "platform/db/SqlDataset.h"
#include "platform/text/UKFormat.h"
#include "platform/widgets/HWMisc.h"
#include "shell/data/ClientNames.h"
#include "shell/data/DataModule.h"
#include "shell/record/FieldLinks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hlm {

TAMLRiskForm::TAMLRiskForm(const TAMLRiskRequest& request, QWidget* owner)
    : QDialog(owner), m_dm(*HWDataModule), m_request(request)
{
    setObjectName(QStringLiteral("AMLRiskForm"));
    setWindowTitle(QStringLiteral("AML Risk Assessment"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setProperty("HelpContext", 2180);
    Mandatory = request.mandatory;

    m_q = std::make_unique<TTable>(m_dm.dbHollowmere(), QStringLiteral("AMLRisk"));
    m_q->SetName(QStringLiteral("qAMLRisks"));
    // The key is normalised here and again when a new row is filled in below. Both must stay
    // alike, or a saved assessment would not be found at the next opening.
    m_q->SetWhere(QStringLiteral("ParentGUID = ?"), {NormaliseGuid(request.parentGUID)});
    m_q->Open();
    m_links = std::make_unique<TFieldLinks>(*m_q);

    auto* layout = new QVBoxLayout(this);
    auto* questions = new QGroupBox(QStringLiteral("Questions"), this);
    auto* grid = new QGridLayout(questions);
    const QList<TAMLQuestion>& all = AMLQuestions();
    for (int i = 0; i < all.size(); ++i) {
        const TAMLQuestion& q = all.at(i);
        auto* label = new QLabel(q.caption, questions);
        auto* combo = new QComboBox(questions);
        combo->setObjectName(QStringLiteral("cb") + q.answerColumn + (i == kAMLFundingQuestion ? QStringLiteral("2") : QString()));
        // The blank first entry carries 0, so an unanswered question adds no score.
        combo->addItem(QString(), 0);
        for (const auto& [text, value] : q.answers)
            combo->addItem(text, value);
        combo->setMinimumContentsLength(30);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        label->setBuddy(combo);
        auto* score = new QLineEdit(questions);
        score->setObjectName(QStringLiteral("ed") + AMLScoreColumn(q.answerColumn));
        score->setReadOnly(true);
        score->setFocusPolicy(Qt::NoFocus);
        score->setMaximumWidth(40);
        score->setAlignment(Qt::AlignRight);
        grid->addWidget(label, i, 0);
        grid->addWidget(combo, i, 1);
        grid->addWidget(score, i, 2);
        m_links->Link(combo, q.answerColumn);
        m_links->Link(score, AMLScoreColumn(q.answerColumn));
        // Questions that are not asked are hidden, not left out. Answers and Scores therefore keep
        // the same indexes as AMLQuestions(), and every question has its linked controls.
        const bool asked = AMLQuestionAsked(i, request.isVendor);
        label->setVisible(asked);
        combo->setVisible(asked);
        score->setVisible(asked);
        Answers << combo;
        Scores << score;
    }
    grid->setColumnStretch(1, 1);
    layout->addWidget(questions);

    auto* bottom = new QGridLayout;
    auto* totalLabel = new QLabel(QStringLiteral("Total Score"), this);
    edTotalScore = new QLineEdit(this);
    edTotalScore->setObjectName(QStringLiteral("edTotalScore"));
    edTotalScore->setReadOnly(true);
    edTotalScore->setFocusPolicy(Qt::NoFocus);
    edTotalScore->setMaximumWidth(40);
    edTotalScore->setAlignment(Qt::AlignRight);
    m_links->Link(edTotalScore, QStringLiteral("TotalScore"));
    bottom->addWidget(totalLabel, 0, 0);
    bottom->addWidget(edTotalScore, 0, 1);
    // Both texts come from AMLVerdict, asked with one sample total for each outcome, so the
    // wording is kept in one place.
    lblNormalRisk = new QLabel(AMLVerdict(0), this);
    lblNormalRisk->setObjectName(QStringLiteral("lblNormalRisk"));
    lblHighRisk = new QLabel(AMLVerdict(9), this);
    lblHighRisk->setObjectName(QStringLiteral("lblHighRisk"));
    for (QLabel* l : {lblNormalRisk, lblHighRisk}) {
        l->setAlignment(Qt::AlignCenter);
        l->setAutoFillBackground(true);
        l->setMargin(4);
    }
    lblNormalRisk->setStyleSheet(QStringLiteral("background-color: #c8f0c8; color: black; font-weight: bold;"));
    lblHighRisk->setStyleSheet(QStringLiteral("background-color: #f04040; color: white; font-weight: bold;"));
    // The two labels share the same grid cells, and showVerdict shows one of them at a time.
    bottom->addWidget(lblNormalRisk, 0, 2, 1, 4);
    bottom->addWidget(lblHighRisk, 0, 2, 1, 4);
    cbReferred = new QCheckBox(QStringLiteral("Referred to AML Officer"), this);
    cbReferred->setObjectName(QStringLiteral("cbReferred"));
    m_links->Link(cbReferred, QStringLiteral("Referred"));
    auto* dateLabel = new QLabel(QStringLiteral("&Date"), this);
    edDateReferred = new QLineEdit(this);
    edDateReferred->setObjectName(QStringLiteral("edDateReferred"));
    edDateReferred->setReadOnly(true);
    edDateReferred->setMaximumWidth(100);
    dateLabel->setBuddy(edDateReferred);
    btnClearDate = new QPushButton(QStringLiteral("Clear"), this);
    btnClearDate->setObjectName(QStringLiteral("btnClearDate"));
    btnToday = new QPushButton(QStringLiteral("Today"), this);
    btnToday->setObjectName(QStringLiteral("btnToday"));
    bottom->addWidget(cbReferred, 1, 0, 1, 2);
    bottom->addWidget(dateLabel, 1, 2);
    bottom->addWidget(edDateReferred, 1, 3);
    bottom->addWidget(btnClearDate, 1, 4);
    bottom->addWidget(btnToday, 1, 5);
    layout->addLayout(bottom);

    auto* feedback = new QGroupBox(QStringLiteral("AML Officer Feedback"), this);
    auto* fl = new QVBoxLayout(feedback);
    edFeedback = new QPlainTextEdit(feedback);
    edFeedback->setObjectName(QStringLiteral("edFeedback"));
    edFeedback->setTabChangesFocus(true);
    edFeedback->setMaximumHeight(90);
    m_links->Link(edFeedback, QStringLiteral("Feedback"));
    fl->addWidget(edFeedback);
    layout->addWidget(feedback);

    auto* buttons = new QDialogButtonBox(this);
    btnSave = buttons->addButton(QStringLiteral("&Save"), QDialogButtonBox::AcceptRole);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);
    connect(btnSave, &QPushButton::clicked, this, &TAMLRiskForm::aSaveExecute);
    connect(btnCancel, &QPushButton::clicked, this, &TAMLRiskForm::reject);
    connect(btnClearDate, &QPushButton::clicked, this, [this] { setReferralDate(QDate()); });
    connect(btnToday, &QPushButton::clicked, this, [this] { setReferralDate(m_dm.ServerDate()); });

    // The specific handlers run first, because answerChanged may alter the total that showVerdict
    // then reads.
    m_links->OnFieldChanged = [this](const QString& name) {
        if (name == QLatin1String("Referred"))
            referredChanged();
        else if (AMLAnswerColumns().contains(name))
            answerChanged(name);
        showVerdict();
        updateActions();
    };

    // A party without an assessment starts a new one, written only by "Save".
    if (m_q->IsEmpty()) {
        m_q->Append();
        m_q->FieldByName(QStringLiteral("ParentGUID")).SetValue(NormaliseGuid(request.parentGUID));
        // The user from the request is only a first value, as aSaveExecute replaces it with the
        // user logged in.
        m_q->FieldByName(QStringLiteral("UserGUID")).SetValue(request.userGUID);
        m_q->FieldByName(QStringLiteral("IsVendor")).SetValue(request.isVendor);
        m_q->FieldByName(QStringLiteral("Referred")).SetValue(false);
        m_q->FieldByName(QStringLiteral("TotalScore")).SetValue(0);
        // The values above were set on the dataset, and the linked controls need a reload to show
        // them.
        m_links->Reload();
    }
    // The date box is not linked to its column, so it is filled by hand. Started is still false
    // here, which keeps an existing row in browse state even when it has no date.
    setReferralDate(m_q->FieldByName(QStringLiteral("DateReferred")).AsDate());
    showVerdict();
    updateActions();
}

// The links refer to the dataset and to the child widgets, so they go first, while both still
// exist.
TAMLRiskForm::~TAMLRiskForm()
{
    m_links.reset();
}

// A newly appended assessment counts as being edited from the start, so it can be saved without
// touching a control.
bool TAMLRiskForm::editing() const
{
    return m_q->State() == dsEdit || m_q->State() == dsInsert;
}

// The title, the position and Started are set at the first show only; hiding the dialog and
// showing it again leaves them alone.
void TAMLRiskForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (Started)
        return;
    const QString party = m_request.isVendor ? GetVendorNameAndAddress(m_request.parentGUID)
                                             : GetPartyNameAndAddress(QStringLiteral("P"), m_request.parentGUID);
    setWindowTitle(QStringLiteral("AML Risk Assessment - ") + party);
    if (parentWidget())
        CentreFormOnControl(this, parentWidget()->window());
    // From here on the user's changes count: referredChanged fills in the date, and
    // setReferralDate may put the row into edit state.
    Started = true;
}

// The value of the chosen answer is its score, so an answer with value 3 stores 3 in the score
// column, and a null answer stores 0. The total is then worked out afresh from all the score
// columns instead of being adjusted by the difference, so it cannot drift.
void TAMLRiskForm::answerChanged(const QString& column)
{
    if (!editing())
        return;
    TField& answer = m_q->FieldByName(column);
    m_q->FieldByName(AMLScoreColumn(column)).SetValue(answer.IsNull() ? 0 : answer.AsInteger());
    QList<int> scores;
    for (const QString& c : AMLAnswerColumns())
        scores << int(m_q->FieldByName(AMLScoreColumn(c)).AsInteger());
    m_q->FieldByName(QStringLiteral("TotalScore")).SetValue(AMLTotal(scores));
    // The score and total boxes are read-only and were changed through the dataset, so they are
    // refreshed from it.
    m_links->Reload();
}

// Ticking the box dates the referral with the server's day, and unticking it clears the date.
// Before the first show it does nothing, so a stored date is not replaced by today's while the row
// is loaded.
void TAMLRiskForm::referredChanged()
{
    if (!Started || !editing())
        return;
    setReferralDate(m_q->FieldByName(QStringLiteral("Referred")).AsBoolean() ? m_dm.ServerDate() : QDate());
}

// An invalid QDate means no date and is stored as null. The Clear and Today buttons, the Referred
// box and the loading of a row all come through here, which keeps the column and the unlinked date
// box in step.
void TAMLRiskForm::setReferralDate(const QDate& date)
{
    // A valid date equal to the stored one is not written, so pressing Today on a row already
    // dated today does not start an edit.
    if (date != m_q->FieldByName(QStringLiteral("DateReferred")).AsDate() || !date.isValid()) {
        // The buttons can be used while the row is only being browsed, and a field can be set only
        // in edit or insert state.
        if (m_q->State() == dsBrowse && Started)
            m_q->Edit();
        // While the dialog is loading a stored row it is not in edit state, so only the text box
        // below is filled.
        if (editing())
            m_q->FieldByName(QStringLiteral("DateReferred")).SetValue(date.isValid() ? QVariant(date) : QVariant());
    }
    edDateReferred->setText(date.isValid() ? DateToStrUK(date) : QString());
    updateActions();
}

void TAMLRiskForm::showVerdict()
{
    const int total = int(m_q->FieldByName(QStringLiteral("TotalScore")).AsInteger());
    lblHighRisk->setVisible(AMLHighRisk(total));
    lblNormalRisk->setVisible(!AMLHighRisk(total));
}

void TAMLRiskForm::updateActions()
{
    // Called after each field change and date change, since either may have moved the row into
    // edit state.
    btnSave->setEnabled(editing());
}

// The user and time stamps are set first so that they are posted with the row. Only a successful
// post closes the dialog; each of the other ways out leaves it open.
void TAMLRiskForm::aSaveExecute()
{
    if (!editing())
        return;
    TTable& q = *m_q;
    q.FieldByName(QStringLiteral("UserGUID")).SetValue(m_dm.Session.LoginGUID);
    q.FieldByName(QStringLiteral("AmendDateTime")).SetValue(m_dm.ServerNow());
    const bool referred = q.FieldByName(QStringLiteral("Referred")).AsBoolean();
    // A new row has no earlier value and counts as not referred before. For an existing row the
    // old value tells a box ticked just now (true, before false) from one ticked at an earlier
    // save (true, before true).
    const bool referredBefore = q.State() != dsInsert && q.FieldByName(QStringLiteral("Referred")).OldValue().toBool();
    const bool isVendor = q.FieldByName(QStringLiteral("IsVendor")).AsBoolean();
    // An empty HouseGUID means that there is no activity to write, and the callback below tests
    // for that.
    TPropStatParams activity;
    if (AMLReferralActivityDue(isVendor, referred, referredBefore)) {
        activity.HouseGUID = q.FieldByName(QStringLiteral("ParentGUID")).AsString();
        activity.ActionType = ps2AMLVendorReferred;
        activity.ActionDate = q.FieldByName(QStringLiteral("DateReferred")).AsDate();
        activity.UseDate = true;
        activity.CommRate = 0;
        activity.CommAmount = 0;
    }
    bool saved = false;
    try {
        saved = m_dm.OptimisticPostAll(m_dm.dbHollowmere(), {m_q.get()}, [&](db::Unit& unit) {
            // The activity is written through the same unit as the assessment, so the two belong
            // to one transaction.
            if (!activity.HouseGUID.isEmpty())
                m_dm.SQLStorePropStat(unit, activity);
        });
    } catch (const EAbort&) {
        // An abort ends the save without a message, unlike the handler below, and the dialog stays
        // open.
        return;
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QStringLiteral("The assessment could not be saved.\n\n") + QString::fromUtf8(e.what()),
                       mtError, {mbOK});
        return;
    }
    // A change by another user meanwhile was told and the row read again: the dialog stays open.
    if (!saved) {
        // The controls still show what the user typed, so they, the unlinked date, the verdict and
        // the buttons are all set again from the row just read.
        m_links->Reload();
        setReferralDate(m_q->RecNo() > 0 ? m_q->FieldByName(QStringLiteral("DateReferred")).AsDate() : QDate());
        showVerdict();
        updateActions();
        return;
    }
    accept();
}

// Serves the Cancel button and the Escape key alike. The pending edit, or the row that was only
// appended, is dropped before the dialog closes.
void TAMLRiskForm::reject()
{
    if (editing())
        m_q->Cancel();
    QDialog::reject();
}

} // namespace hlm
