#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace hlm {

// The financial-services referral of a record (a vendor row, an applicant):
// whether a mortgage is required, whether a referral was made, why not, and
// whether it was cancelled and why. The same checks run wherever the
// administrator asks for the answers to be given.
enum class TFSEditor { MortgageReqd, MtgRefMade, NonReferral, Cancellation, Referrer };
struct TFSValues {
    QVariant mortgageReqd; // null when not set
    QVariant mtgRefMade;
    bool nonReferralVisible = true;
    int nonReferral = 0;
    bool cancelled = false;
    int cancellation = 0;
    QString referrerGUID;
};
struct TFSProblem {
    QString message;
    TFSEditor editor = TFSEditor::MortgageReqd;
    bool yellow = false; // the editor is marked until the next check
};
// The first missing answer, in the order the user is asked for them.
std::optional<TFSProblem> CheckFinancialServices(const TFSValues& v);

class TFieldLinks;
class TPickLists;

// The editors of a financial-services page, bound to the record's fields.
struct TFSPage {
    QCheckBox* MortgageReqd = nullptr;
    QCheckBox* MtgRefMade = nullptr;
    QComboBox* NonReferral = nullptr;
    QCheckBox* Cancelled = nullptr;
    QComboBox* Cancellation = nullptr;
    QComboBox* Referrer = nullptr;
    QComboBox* Where = nullptr;
    QLineEdit* AutoSent = nullptr;
    QPushButton* ResendReferral = nullptr;
};
// The column names the page binds, where the records name them differently.
struct TFSFields {
    QString mortgageRequired;
};
// Adds the page's rows to form: "Mortgage Required", "Spoken to Mortgage
// Advisor", "Referred", "Referral Date", "Why not Referred", "Cancelled",
// "Why Cancelled", "Referrer", "Feedback", "Outcome", "Where", "Notes", when the
// automatic referral went and "Re-send Referral" (both shown only when the
// administrator has an address for the notices). dateEditor makes the date editors.
TFSPage BuildFinancialServicesPage(QFormLayout* form, QWidget* parent, TFieldLinks& links, const TPickLists& lists,
                                   const TFSFields& fields, const std::function<QWidget*(QWidget*)>& dateEditor,
                                   bool referralMailItems);

} // namespace hlm
