/*
 * Keeps the rules for an applicant apart from any widget: the values a new row starts with, the
 * check before a save, the storing of wanted classifications and search areas, and the texts
 * shown. CheckApplicant judges values its caller has gathered and returns the first problem, with
 * the page and editor to go to. WriteApplicantCriteria replaces the stored ticks inside the
 * caller's unit, and the two Load functions read the same tables back. No state is kept between
 * calls.
 */
#include "applicants/record/ApplicantRules.h"

#include "platform/db/Dataset.h"
#include "platform/db/Sql.h"

#include <QSqlQuery>

namespace hlm {

namespace {

void set(TDataSet& ds, const char* name, const QVariant& v)
{
    ds.FieldByName(QString::fromLatin1(name)).SetValue(v);
}

// Null, invalid and 0 all count as unanswered, and so does text that is not a number, because
// toInt gives 0 for it.
bool unset(const QVariant& v)
{
    return !v.isValid() || v.isNull() || v.toInt() == 0;
}

} // namespace

QString ApplicantRefPrefix(const QString& clientBranch, const QString& thisBranch)
{
    // A client branch is cut to three characters, so "ABCD" gives "ABC"; this branch is returned
    // uncut.
    return clientBranch.trimmed().isEmpty() ? thisBranch : clientBranch.left(3);
}

// Only sets field values: the caller puts the row into insert state beforehand and posts it
// afterwards.
void ApplyNewApplicantDefaults(TDataSet& p, const TNewApplicantContext& c)
{
    set(p, "GUID", c.guid);
    set(p, "ClientGUID", c.clientGUID);
    set(p, "ProspRef", c.prospRef);
    // A referral must be answered: null, not "no".
    set(p, "MtgRefMade", QVariant());
    set(p, "ExactMatch", false);
    for (const char* rooms : {"NumBeds", "NumGarage", "NumRecept", "NumBaths"})
        set(p, rooms, 0);
    set(p, "MinPrice", QVariant::fromValue(Money()));
    set(p, "MaxPrice", QVariant::fromValue(Money()));
    set(p, "ManagingMnem", c.prospRef.left(3));
    set(p, "NegotiatorGUID", c.loginGUID);
    set(p, "RegistrationDate", c.today);
    set(p, "DependentSale", false);
    set(p, "SpokenToMortgageAdvisor", false);
    // When the setting is off, SearchString is not touched at all.
    if (c.fillSearchTown)
        set(p, "SearchString", c.branchName);
    set(p, "SaleTypeInt", c.defSaleType);
    set(p, "IncInSearch", c.defInclMatching);
    // As the column's default, shown as it will be stored.
    set(p, "AllowMatchingText", true);
    set(p, "FSAppointWhere", 0);
    set(p, "FSCancelled", false);
    set(p, "FSCancellationInt", 0);
    set(p, "Archived", false);
}

QString AppClassCaption(const QString& className)
{
    // Pads but never cuts: "Garden" gets five blanks, and a name of more than 11 characters stays
    // whole.
    return className.leftJustified(11, QLatin1Char(' '));
}

// The order of the tests decides which problem is reported when there are several, so moving one
// changes what the user sees first.
std::optional<TApplicantProblem> CheckApplicant(const TApplicantCheck& c)
{
    using E = TApplicantEditor;
    using P = TApplicantPage;
    // An archived applicant passes without any test.
    if (c.archive)
        return std::nullopt;
    if (c.clientGUID.isEmpty())
        return TApplicantProblem{QStringLiteral("A client must be assigned"), P::Primary, E::Client};
    if (unset(c.ownStatus))
        return TApplicantProblem{QStringLiteral("Status cannot be unknown"), P::Primary, E::Status};
    if (c.maxPrice.isZero())
        return TApplicantProblem{QStringLiteral("Maximum Price to Pay cannot be zero"), P::Primary, E::MaxPrice};
    // Equal prices pass. A minimum of 200,000 with a maximum of 150,000 is refused, and the user
    // is sent to the maximum.
    if (c.maxPrice < c.minPrice)
        return TApplicantProblem{QStringLiteral("Maximum Price to Pay cannot be less than Minimum Price to Pay"),
                                 P::Primary, E::MaxPrice};
    // From here on classifications, financial services and contacts are skipped; the tests above
    // cannot be switched off.
    if (c.validationDisabled)
        return std::nullopt;
    for (int i = 0; i < c.criteria.size(); ++i) {
        const TCriteriaClass& cls = c.criteria.at(i);
        // A classification without values has nothing to tick, so it is not demanded. With 4
        // values and none ticked, its position goes back as the index.
        if (cls.values > 0 && cls.ticked == 0)
            return TApplicantProblem{cls.name + QStringLiteral(" - ") + QStringLiteral("a category must be checked"),
                                     P::Criteria, E::Criteria, i, false};
    }
    for (int i = 0; i < c.appClasses.size(); ++i) {
        const TAppClassItem& item = c.appClasses.at(i);
        // A hidden item passes even when it has no value, since the user has no way to see it.
        if (item.visible && unset(item.value))
            return TApplicantProblem{QStringLiteral("Applicant Classification") + QStringLiteral(" \"") + item.caption +
                                         QStringLiteral("\" ") + QStringLiteral("must be set"),
                                     P::Primary, E::AppClass, i};
    }
    if (c.fsAsked) {
        // These rules live in CheckFinancialServices, which has its own editor names. They are
        // translated one by one, so a new TFSEditor value needs a case here; without one the user
        // is sent to MortgageReqd.
        if (const auto fs = CheckFinancialServices(c.fs)) {
            E editor = E::MortgageReqd;
            switch (fs->editor) {
            case TFSEditor::MortgageReqd: editor = E::MortgageReqd; break;
            case TFSEditor::MtgRefMade: editor = E::MtgRefMade; break;
            case TFSEditor::NonReferral: editor = E::NonReferral; break;
            case TFSEditor::Cancellation: editor = E::Cancellation; break;
            case TFSEditor::Referrer: editor = E::Referrer; break;
            }
            return TApplicantProblem{fs->message, P::FinancialServices, editor, -1, fs->yellow};
        }
    }
    // A row alone is not enough: one contact row whose type is 0 is still refused.
    if (c.contactRows == 0 || c.firstContactType == 0)
        return TApplicantProblem{QStringLiteral("At least one contact number must be given"), P::Primary, E::Contacts,
                                 -1, false};
    return std::nullopt;
}

// Each changed set is deleted and inserted again in full, so the lists must hold every tick, not
// just the new ones.
void WriteApplicantCriteria(db::Unit& unit, const QString& prospGUID, const TApplicantCriteria& criteria)
{
    // Without a GUID the inserted rows would belong to no applicant.
    if (prospGUID.isEmpty())
        return;
    QSqlDatabase& db = unit.db();
    // The flag tells "emptied" from "untouched": true with no ticks removes all the stored rows,
    // false leaves them alone.
    if (criteria.classesChanged) {
        sql::exec(db, QStringLiteral("DELETE FROM ProspectsSC WHERE ProspGUID = ?"), {prospGUID});
        for (const auto& [cls, sub] : criteria.classTicks)
            sql::exec(db, QStringLiteral("INSERT INTO ProspectsSC (ProspGUID, ClassID, SubID) VALUES (?, ?, ?)"),
                      {prospGUID, cls, sub});
        // Reported even when no row was inserted, because the delete may have changed the table
        // too.
        unit.wrote(QStringLiteral("ProspectsSC"), prospGUID);
    }
    // Areas have their own flag, so a change to them does not rewrite the classifications.
    if (criteria.areasChanged) {
        sql::exec(db, QStringLiteral("DELETE FROM ProspectsSearch WHERE ProspGUID = ?"), {prospGUID});
        for (int id : criteria.areaTicks)
            sql::exec(db, QStringLiteral("INSERT INTO ProspectsSearch (ProspGUID, ID) VALUES (?, ?)"), {prospGUID, id});
        unit.wrote(QStringLiteral("ProspectsSearch"), prospGUID);
    }
}

// The query has no ORDER BY, so the pairs come in no fixed order; compare them as a set.
QList<QPair<int, int>> LoadApplicantClassTicks(QSqlDatabase& db, const QString& prospGUID)
{
    QList<QPair<int, int>> ticks;
    if (prospGUID.isEmpty())
        return ticks;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT ClassID, SubID FROM ProspectsSC WHERE ProspGUID = ?"), {prospGUID});
    while (q.next())
        ticks.append({q.value(0).toInt(), q.value(1).toInt()});
    return ticks;
}

// An applicant without a GUID has no stored areas, so the list is empty and no query is run. The
// order is not fixed here either.
QList<int> LoadApplicantAreaTicks(QSqlDatabase& db, const QString& prospGUID)
{
    QList<int> ids;
    if (prospGUID.isEmpty())
        return ids;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT ID FROM ProspectsSearch WHERE ProspGUID = ?"), {prospGUID});
    while (q.next())
        ids << q.value(0).toInt();
    return ids;
}

// The new negotiator appears as text but the old one as a GUID, for example: Negotiator set as
// "AB" From "{1F}".
QString NegotiatorChangeComment(const QString& newNegotiatorText, const QString& oldNegotiatorGUID)
{
    return QStringLiteral("Negotiator set as") + QLatin1Char(' ') + QLatin1Char('"') + newNegotiatorText +
           QLatin1Char('"') + QLatin1Char(' ') + QStringLiteral("From") + QLatin1Char(' ') + QLatin1Char('"') +
           oldNegotiatorGUID + QLatin1Char('"');
}

QString BuyingCaption(int saleType, int count, const QString& address)
{
    // Sale type 1 is buying; every other value is worded as renting.
    const bool buyer = saleType == 1;
    const QString word = buyer ? QStringLiteral("Buying") : QStringLiteral("Renting");
    if (count <= 0)
        return word;
    if (count == 1)
        return word + QLatin1Char(' ') + address;
    // With two or more properties the address is not used.
    return word + QStringLiteral(" Multiple Properties");
}

QString FinancialServicesCaption(const QVariant& mortgageRequired)
{
    // Tested before toBool, which would turn an unanswered null into false and show "Mortgage Not
    // Required".
    if (!mortgageRequired.isValid() || mortgageRequired.isNull())
        return QStringLiteral("Financial Services");
    return mortgageRequired.toBool() ? QStringLiteral("Mortgage Required") : QStringLiteral("Mortgage Not Required");
}

QString ApplicantWindowCaption(const QString& nameAndAddress, const QString& town)
{
    const QString t = town.trimmed();
    // An empty town would be found at position 0 and cut the caption to nothing.
    if (t.isEmpty())
        return nameAndAddress;
    const int at = int(nameAndAddress.indexOf(t, 0, Qt::CaseInsensitive));
    if (at < 0)
        return nameAndAddress;
    // The cut falls just after the first match: "2 Low Road, Leeds, LS1" with town "leeds" gives
    // "2 Low Road, Leeds", in the text's own letter case.
    return nameAndAddress.left(at + t.size());
}

// ApplicantListStatements works out the same date in SQL, so a change to this rule belongs in both
// places.
QDate LastReviewDate(const QDate& nextReview, int reviewFreq)
{
    if (!nextReview.isValid())
        return {};
    // The frequency is in days: a next review on 31 March with a frequency of 30 gives 1 March,
    // and 0 gives the review date itself.
    return nextReview.addDays(-reviewFreq);
}

} // namespace hlm
