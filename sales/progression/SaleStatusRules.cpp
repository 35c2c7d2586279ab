/*
 * Checks edited sale or letting details against the property's status and stops at the first
 * numbered rule that fails, naming the field to go to. ValidateSaleDetails also changes the
 * details as it goes: a status change can clear the sale or the valuation, and a missing withdrawn
 * date may be filled in. The order therefore matters, since the clearing comes before the rules
 * that demand empty or filled fields. A separate query decides whether a party's AML assessment is
 * complete.
 */
#include "sales/progression/SaleStatusRules.h"

#include "platform/db/Sql.h"

#include <QSqlRecord>
#include <initializer_list>

namespace hlm {

namespace {

// Property statuses (lettings in brackets).
enum : int {
    ssAvailable = 1,      // To Let
    ssCompleted = 2,
    ssExchanged = 3,      // Let
    ssSaleAgreed = 4,     // Let Agreed
    ssValuation = 5,
    ssWithdrawn = 6,
    ssAvailableAgain = 7,
    ssNotReleased = 8,
    ssCompletedPaid = 9,
    ssUnderOffer = 10,    // Under Application
};

// The dates are stored as the old program wrote them: its zero date counts as
// no date at all.
bool isSet(const QDate& d)
{
    return d.isValid() && d != QDate(1899, 12, 30);
}
// A price of zero counts as not entered, so it fails the rules that need a price and passes those
// that forbid one.
bool isSet(const std::optional<Money>& m)
{
    return m && !m->isZero();
}

// An empty status belongs to no set. Rules that ask for membership then pass it by, while negated
// ones apply: with no status, rule 24 still refuses a sale agreed date.
bool in(const std::optional<int>& status, std::initializer_list<int> set)
{
    if (!status)
        return false;
    for (int s : set)
        if (*status == s)
            return true;
    return false;
}

QString quoted(const QString& label)
{
    return QLatin1Char('"') + label + QLatin1Char('"');
}

QString mustBeSet(const QString& label)
{
    return quoted(label) + QStringLiteral(" must be set!");
}
QString mustBeSetSingle(const QString& label)
{
    return QLatin1Char('\'') + label + QStringLiteral("' must be set!");
}
QString shouldNotBeSet(const QString& label)
{
    return quoted(label) + QStringLiteral(" should not be set!");
}
QString notForAvailable(const QString& label)
{
    return quoted(label) + QStringLiteral(" cannot be set for available properties");
}
QString notForToLet(const QString& label)
{
    return quoted(label) + QStringLiteral(" cannot be set for \"To Let\" properties");
}
QString onlyWithStatus(const QString& label, const QString& statuses)
{
    return quoted(label) + QStringLiteral(" cannot be set unless the status is ") + quoted(statuses);
}

// The focus field is marked as well. With None nothing is marked, and the caller can add fields
// itself, as rule 1 does.
TSaleCheckResult fail(int rule, const QString& message, TSaleField field)
{
    TSaleCheckResult r;
    r.ok = false;
    r.rule = rule;
    r.message = message;
    r.focus = field;
    if (field != TSaleField::None)
        r.marked = {field};
    return r;
}

// Rules 11 to 15 and 17 to 19 share this label, so their text names the group and the focus field
// shows which date is meant.
const QString DatesLabel = QStringLiteral("Exchange/Completion/Paid dates");

// The flag is true for a return to the market and false for a withdrawal, which keeps the agreed
// price and the withdrawn date that rule 28 goes on to check. The fall through date is left alone
// in both cases, because rule 4 may have just required it.
void resetSale(TSaleDetails& d, bool withPriceAndWithdrawn)
{
    d.prospGUID.clear();
    d.estExchangeDate = QDate();
    d.estCompletionDate = QDate();
    d.exchangeDate = QDate();
    d.completionDate = QDate();
    d.paidDate = QDate();
    d.saleAgreedDate = QDate();
    if (withPriceAndWithdrawn) {
        d.salePrice.reset();
        d.withdrawnDate = QDate();
    }
}

void resetValuation(TSaleDetails& d)
{
    d.valuationDate = QDate();
    d.valuationTime = QTime();
    d.valuationBookedDate = QDate();
    d.valuersResourceID.clear();
    d.valuationCancelled = false;
    d.valuationAmount = Money();
    d.minEstimate = Money();
    d.maxEstimate = Money();
    d.valuationStatus.clear();
    d.valuationDescription.clear();
    d.valuationComments.clear();
}

// Without a callback the answer counts as yes, so the clearing that depends on it goes ahead.
bool ask(const TSaleCheckContext& c, const QString& question)
{
    return !c.ask || c.ask(question);
}

} // namespace

// The details are edited in place, so a result that fails a later rule can come back with the sale
// already cleared. Rules that name both an old and a new status depend on a change; those that
// test d.status alone also cover new and unchanged records.
TSaleCheckResult ValidateSaleDetails(TSaleDetails& d, const TSaleCheckContext& c)
{
    // A change is an edit of a stored status into another one; a new record
    // or an unchanged status runs only the rules on the values themselves.
    const bool changed = !d.inserting && d.oldStatus && d.status != d.oldStatus;
    const auto changedTo = [&](std::initializer_list<int> set) { return changed && in(d.status, set); };
    const auto changedFrom = [&](std::initializer_list<int> set) { return changed && in(d.oldStatus, set); };
    const bool admin = c.adminRights >= 2;
    const QString purchaser = c.isSale ? QStringLiteral("Purchaser") : QStringLiteral("Lettee");
    const QString agreedPrice = QStringLiteral("Price - Agreed");

    // 1: a property put on the market needs its council tax band and tenure.
    if (changedTo({ssAvailable, ssSaleAgreed, ssAvailableAgain, ssUnderOffer})
        && (d.taxBand.isEmpty() || !d.lease || *d.lease == 0)) {
        // The result is built by hand so that both fields can be marked at once. A lease of 0 is
        // treated like a missing one.
        TSaleCheckResult r = fail(1, QStringLiteral("Council tax band and tenure are mandatory!"), TSaleField::None);
        if (d.taxBand.isEmpty())
            r.marked << TSaleField::TaxBand;
        if (!d.lease || *d.lease == 0)
            r.marked << TSaleField::Tenure;
        return r;
    }
    if (!admin && changedFrom({ssAvailable, ssAvailableAgain}) && changedTo({ssValuation, ssNotReleased}))
        return fail(2,
                    QStringLiteral("An available property can only be set back to Not Released or Valuation by an "
                                   "Admin user!"),
                    TSaleField::Status);
    // The old message misspelt "valid".
    if (!admin && changedFrom({ssNotReleased}) && !in(d.status, {ssAvailable}) && !isSet(d.fallThroughDate))
        return fail(3,
                    QStringLiteral("A Not Released property can only be set to Available. If this is a valid change "
                                   "it must be done by an Admin user!"),
                    TSaleField::Status);
    // The set leaves out Completed, Exchanged and Completed Paid, so a sale that moves forward
    // needs no fall through date. Each other known status means that the agreed sale has ended.
    if (changedFrom({ssSaleAgreed})
        && changedTo({ssAvailable, ssValuation, ssWithdrawn, ssAvailableAgain, ssNotReleased, ssUnderOffer})
        && !isSet(d.fallThroughDate))
        return fail(4, QStringLiteral("Fall through date must be set!"), TSaleField::FallThrough);

    // 5 and 6: back on the market, or withdrawn, the sale goes.
    if (changedTo({ssAvailable, ssAvailableAgain})) {
        // The question is put when the old status could hold a sale. Coming from Valuation,
        // Withdrawn or Not Released, the fields are cleared without asking.
        const bool askFirst = in(d.oldStatus, {ssCompleted, ssExchanged, ssSaleAgreed, ssCompletedPaid, ssUnderOffer});
        // Answering no does not stop the check, it just leaves the values in place. From Sale
        // Agreed to Available with the purchaser kept, rule 7 then refuses the record.
        if (!askFirst
            || ask(c, QStringLiteral("The status change made will result in the relevant property dates and the "
                                     "purchaser/lettee being re-set. Do you wish to do this?")))
            resetSale(d, true);
    }
    // A withdrawal clears without a question, and has to do so before rule 7, which allows no
    // purchaser on a withdrawn property.
    if (changedTo({ssWithdrawn}))
        resetSale(d, false);

    if (in(d.status, {ssAvailable, ssValuation, ssWithdrawn, ssAvailableAgain}) && !d.prospGUID.isEmpty())
        return fail(7, shouldNotBeSet(purchaser), TSaleField::Purchaser);
    if (in(d.status, {ssAvailable, ssAvailableAgain}) && !isSet(d.askPrice))
        return fail(8, mustBeSetSingle(QStringLiteral("Price - Asking")), TSaleField::AskPrice);
    if (in(d.status, {ssAvailable, ssAvailableAgain}) && !isSet(d.instructionDate))
        return fail(9, mustBeSetSingle(QStringLiteral("Instruction Date")), TSaleField::Instruction);

    // 10 to 19: nothing of a sale on a property that is not sold.
    if (in(d.status, {ssAvailable, ssValuation, ssAvailableAgain})) {
        if (c.isSale) {
            if (isSet(d.salePrice))
                return fail(10, notForAvailable(agreedPrice), TSaleField::AgreedPrice);
            const struct {
                int rule;
                const QDate& date;
                TSaleField field;
            } dates[] = {{11, d.estExchangeDate, TSaleField::EstExchange},
                         {12, d.estCompletionDate, TSaleField::EstCompletion},
                         {13, d.exchangeDate, TSaleField::Exchange},
                         {14, d.completionDate, TSaleField::Completion},
                         {15, d.paidDate, TSaleField::Paid}};
            for (const auto& x : dates)
                if (isSet(x.date))
                    return fail(x.rule, notForAvailable(DatesLabel), x.field);
        } else {
            if (isSet(d.salePrice))
                return fail(16, notForAvailable(agreedPrice), TSaleField::AgreedPrice);
            // Lettings are not checked for the two exchange dates here, so this table is shorter
            // than the one for sales.
            const struct {
                int rule;
                const QDate& date;
                TSaleField field;
            } dates[] = {{17, d.estCompletionDate, TSaleField::EstCompletion},
                         {18, d.completionDate, TSaleField::Completion},
                         {19, d.paidDate, TSaleField::Paid}};
            for (const auto& x : dates)
                if (isSet(x.date))
                    return fail(x.rule, notForToLet(DatesLabel), x.field);
        }
    }

    // Under Offer does not count as sold: it may name a purchaser, since rule 7 leaves it out, but
    // a sale agreed date on it is refused by rule 24.
    const bool sold = in(d.status, {ssCompleted, ssExchanged, ssSaleAgreed, ssCompletedPaid});
    if (sold && d.prospGUID.isEmpty())
        return fail(20, mustBeSet(purchaser), TSaleField::Purchaser);
    if (sold && !isSet(d.salePrice))
        return fail(21, mustBeSet(agreedPrice), TSaleField::AgreedPrice);
    if (sold && !isSet(d.saleAgreedDate))
        return fail(22, mustBeSet(c.isSale ? QStringLiteral("Sale Agreed Date") : QStringLiteral("Letting Agreed Date")),
                    TSaleField::Agreed);
    // For a letting, status 3 means Let, so no exchange of contracts is demanded there.
    if (c.isSale && in(d.status, {ssExchanged}) && !isSet(d.exchangeDate))
        return fail(23, mustBeSet(QStringLiteral("Contracts Exchanged Date")), TSaleField::Exchange);
    if (!sold && isSet(d.saleAgreedDate))
        return fail(24, onlyWithStatus(QStringLiteral("Sale Agreed Date"), QStringLiteral("Sale Agreed, Exchanged or Completed")),
                    TSaleField::Agreed);
    if (in(d.status, {ssCompletedPaid}) && !isSet(d.paidDate))
        return fail(25, mustBeSet(QStringLiteral("Paid Date")), TSaleField::Paid);
    // Differs from sold by leaving out Sale Agreed, where completion is still to come. An
    // exchanged property may already carry its completion date.
    const bool completedOrExchanged = in(d.status, {ssCompleted, ssExchanged, ssCompletedPaid});
    if (!completedOrExchanged && isSet(d.completionDate))
        return fail(26, onlyWithStatus(QStringLiteral("Completion Date"), QStringLiteral("Completed")),
                    TSaleField::Completion);
    if (c.isSale && !completedOrExchanged && isSet(d.exchangeDate))
        return fail(27, onlyWithStatus(QStringLiteral("Exchanged Contracts Date"), QStringLiteral("Exchanged")),
                    TSaleField::Exchange);
    // Where access to the date is restricted, a user who is not an admin gets today's date instead
    // of an error. Everyone else is told to enter it.
    if (in(d.status, {ssWithdrawn}) && !isSet(d.withdrawnDate)) {
        if (!c.restrictWithdrawnDateAccess || admin)
            return fail(28, mustBeSet(QStringLiteral("Withdrawn Date")), TSaleField::Withdrawn);
        d.withdrawnDate = c.today;
    }
    // A change to Withdrawn has already cleared the paid date above, so this catches new records
    // and ones that were withdrawn before.
    if (in(d.status, {ssWithdrawn}) && isSet(d.paidDate))
        return fail(29, shouldNotBeSet(QStringLiteral("Paid Date")), TSaleField::Paid);
    if (in(d.status, {ssCompleted, ssCompletedPaid}) && !isSet(d.exchangeDate))
        return fail(30, mustBeSet(QStringLiteral("Exchanged Contracts Date")), TSaleField::Exchange);
    if (in(d.status, {ssCompleted, ssCompletedPaid}) && !isSet(d.completionDate))
        return fail(31, mustBeSet(QStringLiteral("Completion Date")), TSaleField::Completion);
    if (in(d.status, {ssSaleAgreed})) {
        // A sale with an exchange date has been stopped by rule 27 by now, so this answers for
        // lettings.
        if (isSet(d.exchangeDate))
            return fail(32, shouldNotBeSet(QStringLiteral("Exchanged Contracts Date")), TSaleField::Exchange);
        if (isSet(d.completionDate))
            return fail(33, shouldNotBeSet(QStringLiteral("Completion Date")), TSaleField::Completion);
        if (isSet(d.paidDate))
            return fail(34, shouldNotBeSet(QStringLiteral("Paid Date")), TSaleField::Paid);
        // Both flags are needed: an empty vendor status matters just when that status is in use.
        if (c.vendorStatusEnabled && c.vendorStatusEmpty)
            return fail(35, QStringLiteral("Vendor (if also an applicant) Status must be set!"),
                        TSaleField::VendorStatus);
    }

    // 36: back to Valuation offers to clear the old valuation and ends the check.
    if (changedTo({ssValuation})) {
        if (ask(c, QStringLiteral("Do you want to delete the previously entered valuation details?")))
            resetValuation(d);
        TSaleCheckResult r;
        r.rule = 36;
        return r;
    }

    if (c.amlMandatory && changedTo({ssSaleAgreed})) {
        // A missing callback counts as not complete, so a mandatory check fails without one, the
        // opposite of ask.
        const auto complete = [&](const QString& guid) { return c.amlComplete && c.amlComplete(guid); };
        TSaleCheckResult r;
        // The vendor's assessment is looked up under the house's GUID and the purchaser's under
        // the applicant's. The vendor comes first, so if both are incomplete that is the message
        // shown.
        if (!complete(d.houseGUID))
            r = fail(37, QStringLiteral("The AML Risk Assessment must be completed for the vendor/landlord!"),
                     TSaleField::None);
        else if (!complete(d.prospGUID))
            r = fail(37, QStringLiteral("The AML Risk Assessment must be completed for the purchaser/lettee!"),
                     TSaleField::None);
        r.alert = r.ok;
        if (!r.ok)
            return r;
    }
    return {};
}

// Complete means that the first row found for the parent has a non-zero answer in each selected
// column. No parent, no row, a null or a 0 all give false: five answers of 1 and one of 0 are not
// enough.
bool AMLAssessmentComplete(QSqlDatabase& db, const QString& parentGUID)
{
    if (parentGUID.isEmpty())
        return false;
    const QSqlRecord r = sql::firstRow(db,
                                       QStringLiteral("SELECT HaveMet, WhereResident, TransactionSize, ThirdParty, "
                                                      "OwnershipOrPurchase, OtherConcerns FROM AMLRisk "
                                                      "WHERE ParentGUID = ?"),
                                       {parentGUID});
    if (r.isEmpty())
        return false;
    // Runs over whatever the query selects, so a column added to the SELECT becomes a required
    // answer too.
    for (int i = 0; i < r.count(); ++i)
        if (r.value(i).isNull() || r.value(i).toInt() == 0)
            return false;
    return true;
}

} // namespace hlm
