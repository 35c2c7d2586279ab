/*
 * Checks the answers of a financial-services referral and builds the form page on which they are
 * given. The two halves share no state: the check works on a plain set of values and names the
 * editor at fault by an enum, while the builder hands back pointers to editors that a caller can
 * match to that enum. The builder binds its editors to dataset fields through the links object, so
 * what the user enters reaches the record without any further step here.
 */
#include "shell/record/FinancialServices.h"

#include "shell/common/PickLists.h"
#include "shell/record/FieldLinks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace hlm {

// Stops at the first problem, so the order of the tests is the order in which the user is sent to
// the editors. With both answers false, the reason editor visible and nonReferral 0, the result
// names NonReferral; with nonReferral 2 and cancelled false, nothing is wrong and nullopt comes
// back.
std::optional<TFSProblem> CheckFinancialServices(const TFSValues& v)
{
    // Only a missing value fails here. A stored false is an answer and passes, which is why the
    // value is tested for null and not for truth.
    if (v.mortgageReqd.isNull() || !v.mortgageReqd.isValid())
        return TFSProblem{QStringLiteral("Mortgage Required must be set"), TFSEditor::MortgageReqd, true};
    if (v.mtgRefMade.isNull() || !v.mtgRefMade.isValid())
        return TFSProblem{QStringLiteral("Referral Made must be set!"), TFSEditor::MtgRefMade, true};
    // Safe to convert only after the null test above, because a null would also turn into false
    // and look like "not referred".
    const bool referred = v.mtgRefMade.toBool();
    // A reason can be demanded only where the page shows its editor, otherwise the user could not
    // satisfy the check.
    if (v.nonReferralVisible && v.nonReferral == 0 && !referred)
        return TFSProblem{QStringLiteral("When the Referral Made checkbox is unchecked a Reason for Non-Referral "
                                         "must be given"),
                          TFSEditor::NonReferral, false};
    if (v.cancelled && v.cancellation == 0)
        return TFSProblem{QStringLiteral("A reason for the cancellation must be given"), TFSEditor::Cancellation,
                          false};
    // The referrer matters only once a referral was made. It comes last, so a cancelled referral
    // is asked for its cancellation reason first.
    if (referred && v.referrerGUID.isEmpty())
        return TFSProblem{QStringLiteral("When the Referral Made checkbox is checked the Referrers Initials must be "
                                         "entered"),
                          TFSEditor::Referrer, true};
    return std::nullopt;
}

// Adds the rows in the order the code runs, so moving a block moves its row. The named editors and
// the date editor's result are made with tab as parent; the returned page only points at them and
// must not be used after tab is gone.
TFSPage BuildFinancialServicesPage(QFormLayout* ff, QWidget* tab, TFieldLinks& L, const TPickLists& lists,
                                   const TFSFields& fields, const std::function<QWidget*(QWidget*)>& dateEditor,
                                   bool referralMailItems)
{
    TFSPage page;
    auto check = [&L, tab](const QString& caption, const QString& name, const QString& field) {
        return NewLinkedCheck(L, tab, caption, name, field);
    };
    auto combo = [&L, &lists, tab](const QString& name, const QString& list, const QString& field) {
        return NewLinkedCombo(L, lists[list], tab, name, field);
    };
    // Both answers start unanswered (null, shown partly checked) until given.
    page.MortgageReqd = check(QStringLiteral("Mortgage Required"), QStringLiteral("cbMortgageReqd"),
                              fields.mortgageRequired);
    // Without the third state the box could not show an unanswered question, and
    // CheckFinancialServices relies on null staying distinct from false.
    page.MortgageReqd->setTristate(true);
    ff->addRow(QString(), page.MortgageReqd);
    ff->addRow(QString(), check(QStringLiteral("Spoken to Mortgage Advisor"), QStringLiteral("cbSpokenToMortgageAdvisor"),
                                QStringLiteral("SpokenToMortgageAdvisor")));
    page.MtgRefMade = check(QStringLiteral("Referred"), QStringLiteral("cbMtgRefMade"), QStringLiteral("MtgRefMade"));
    page.MtgRefMade->setTristate(true);
    ff->addRow(QString(), page.MtgRefMade);
    // The result is used at once, so dateEditor must return a widget, and LinkUser needs that
    // widget to hold its value in its USER property.
    QWidget* referred = dateEditor(tab);
    referred->setObjectName(QStringLiteral("edMtgRefDate"));
    L.LinkUser(referred, QStringLiteral("MtgRefDate"));
    ff->addRow(QStringLiteral("Referral Date"), referred);
    page.NonReferral = combo(QStringLiteral("cbFSNonReferralInt"), QStringLiteral("ReasonForNonReferral"),
                             QStringLiteral("FSNonReferralInt"));
    ff->addRow(QStringLiteral("Why not Referred"), page.NonReferral);
    page.Cancelled = check(QStringLiteral("Cancelled"), QStringLiteral("cbFSCancelled"), QStringLiteral("FSCancelled"));
    ff->addRow(QString(), page.Cancelled);
    page.Cancellation = combo(QStringLiteral("cbFSCancellationInt"), QStringLiteral("ReasonForCancellation"),
                              QStringLiteral("FSCancellationInt"));
    ff->addRow(QStringLiteral("Why Cancelled"), page.Cancellation);
    page.Referrer = combo(QStringLiteral("cbFSReferrerGUID"), QStringLiteral("NegotiatorCombo"),
                          QStringLiteral("FSReferrerGUID"));
    ff->addRow(QStringLiteral("Referrer"), page.Referrer);
    ff->addRow(QStringLiteral("Feedback"),
               combo(QStringLiteral("layMortgageItemFSFeedback"), QStringLiteral("FSFeedback"), QStringLiteral("FSFeedBack")));
    ff->addRow(QStringLiteral("Outcome"),
               combo(QStringLiteral("layMortgageItemFSOutcome"), QStringLiteral("FSOutcome"), QStringLiteral("FSOutcome")));
    page.Where = new QComboBox(tab);
    page.Where->setObjectName(QStringLiteral("cbFSAppointWhere"));
    // The item data is what gets stored, not the text: choosing "Home" writes 2, and the blank
    // item writes 0 rather than null.
    page.Where->addItem(QString(), 0);
    page.Where->addItem(QStringLiteral("Office"), 1);
    page.Where->addItem(QStringLiteral("Home"), 2);
    page.Where->addItem(QStringLiteral("Call"), 3);
    L.Link(page.Where, QStringLiteral("FSAppointWhere"));
    ff->addRow(QStringLiteral("Where"), page.Where);
    auto* notes = new QPlainTextEdit(tab);
    notes->setObjectName(QStringLiteral("edFSNotes"));
    // Tab moves on to the next editor instead of typing a tab character into the notes.
    notes->setTabChangesFocus(true);
    notes->setMaximumHeight(80);
    L.Link(notes, QStringLiteral("FSNotes"));
    ff->addRow(QStringLiteral("Notes"), notes);
    // The automatic referral e-mail: when it went, and sending it again.
    page.AutoSent = new QLineEdit(tab);
    page.AutoSent->setObjectName(QStringLiteral("edMtgRefAutoSent"));
    page.AutoSent->setReadOnly(true);
    L.Link(page.AutoSent, QStringLiteral("MtgRefAutoSent"));
    // The label is made by hand, not left to addRow, so that it can be hidden together with its
    // editor below.
    auto* sentLabel = new QLabel(QStringLiteral("Referral Email Sent"), tab);
    sentLabel->setObjectName(QStringLiteral("layMortgageItemEmailSentLabel"));
    ff->addRow(sentLabel, page.AutoSent);
    page.ResendReferral = new QPushButton(QStringLiteral("Re-send Referral"), tab);
    page.ResendReferral->setObjectName(QStringLiteral("layMortgageReSendReferral"));
    ff->addRow(QString(), page.ResendReferral);
    // The mail items are hidden, not left out, so AutoSent and ResendReferral are valid pointers
    // in the returned page either way.
    page.AutoSent->setVisible(referralMailItems);
    sentLabel->setVisible(referralMailItems);
    page.ResendReferral->setVisible(referralMailItems);
    return page;
}

} // namespace hlm
