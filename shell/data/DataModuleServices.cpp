/*
 * Posts edited datasets with a check for other users' changes, gives the server's time, and
 * records activity on a property. Both posting methods share one course: too long a text stops the
 * save with the edit kept, while a conflict is told to the user, the edit is dropped and the data
 * is read again. Recording an activity replaces the earlier entry, then adds the tasks that the
 * activity calls for, all through the one unit it is given.
 */
#include "shell/data/DataModule.h"

#include "platform/system/Clock.h"
#include "shell/data/GuidParam.h"
#include "platform/widgets/HWMisc.h"
#include "platform/db/Sql.h"

#include <QSqlQuery>

namespace hlm {

namespace {

const QString kRecordChanged = QStringLiteral(
    "Another user has updated the record you were editing. Therefore, unfortunately, your changes have been "
    "lost! To avoid this in future, please be as quick as possible when making any changes!");
const QString kRecordDeleted = QStringLiteral(
    "The record you were editing has since been deleted by another user. Unfortunately, there is no alternative "
    "other than to cancel your changes!");

// Widths of the PropStat2 texts: PostgreSQL refuses a longer value.
constexpr int kPropertyWidth = 100;
constexpr int kBranchWidth = 25;
constexpr int kInitialsWidth = 4;

// A commission argument as bound: null stays null, an amount becomes Money.
QVariant moneyParam(const QVariant& v)
{
    // A missing amount must stay null, since converting it would lose the difference between "not
    // given" and an amount of zero.
    if (v.isNull() || !v.isValid())
        return QVariant(QMetaType(QMetaType::QString));
    if (v.metaType() == QMetaType::fromType<Money>())
        return v;
    return QVariant::fromValue(Money::fromVariant(v));
}

QVariant realParam(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QVariant(QMetaType(QMetaType::Double));
    return v.toDouble();
}

// A text too long for its column stops the save before anything is written:
// the user is told which, and the record stays as typed to be put right.
void refuseTooLongText(const QList<TDataSet*>& tables)
{
    // Null entries are passed over, and the first field found too long ends the search, so the
    // user is told of one field at a time.
    for (const TDataSet* t : tables) {
        if (const TField* f = t ? t->TooLongText() : nullptr) {
            ShowMessageDlg(nullptr, TextTooLongMessage(f->DisplayLabel(), f->Size()), mtError, {mbOK});
            Abort();
        }
    }
}

// The same for a text a BeforePost handler made too long.
[[noreturn]] void tellTooLong(const ETextTooLong& e)
{
    // Abort leaves by an exception, so the handlers that call this never go on to the conflict
    // notice with an empty message.
    ShowMessageDlg(nullptr, e.message(), mtError, {mbOK});
    Abort();
}

} // namespace

// True means saved, or nothing to save; false means that a conflict cost the user the edit. Too
// long a text gives neither: the call is left through Abort. Errors not caught here go on to the
// caller.
bool THWDataModule::OptimisticPost(TDataSet& table)
{
    if (table.State() != dsEdit && table.State() != dsInsert)
        return true;
    refuseTooLongText({&table});
    QString message;
    try {
        // Handlers that run during Post can still lengthen a text, which is why ETextTooLong is
        // caught even after the check above.
        table.Post();
        return true;
    } catch (const ETextTooLong& e) {
        tellTooLong(e);
    } catch (const ERecordChanged&) {
        message = kRecordChanged;
    } catch (const ERecordDeleted&) {
        message = kRecordDeleted;
    }
    TellConflictAndReread(message, {&table});
    return false;
}

// Saves several datasets and the caller's extra work together or not at all. The work in also runs
// after the posts and before the commit, so it can build on the posted rows, and a conflict thrown
// from it is handled like one from a post.
bool THWDataModule::OptimisticPostAll(QSqlDatabase& db, const QList<TDataSet*>& tables,
                                      const std::function<void(db::Unit&)>& also)
{
    refuseTooLongText(tables);
    QString message;
    try {
        // Declared inside the try, so it has already ended when a handler runs, and no transaction
        // stays open while a message waits for the user.
        db::Unit unit(db);
        for (TDataSet* t : tables) {
            // Null entries and datasets not being edited are skipped here, but an active one is
            // still read again after a conflict.
            if (t && (t->State() == dsEdit || t->State() == dsInsert))
                t->Post();
        }
        if (also)
            also(unit);
        unit.commit();
        return true;
    } catch (const ETextTooLong& e) {
        tellTooLong(e);
    } catch (const ERecordChanged&) {
        message = kRecordChanged;
    } catch (const ERecordDeleted&) {
        message = kRecordDeleted;
    }
    // The transaction is gone: rows posted before the conflict were rolled
    // back with it, so every dataset is read again from what is stored.
    TellConflictAndReread(message, tables);
    return false;
}

void THWDataModule::TellConflict(bool deleted)
{
    // Only tells the user; a caller that found the conflict itself must do its own cancelling and
    // reading.
    ShowMessageDlg(nullptr, deleted ? kRecordDeleted : kRecordChanged, mtWarning, {mbOK});
}

void THWDataModule::TellConflictAndReread(const QString& message, const QList<TDataSet*>& tables)
{
    ShowMessageDlg(nullptr, message, mtWarning, {mbOK});
    for (TDataSet* t : tables) {
        if (!t || !t->Active())
            continue;
        // Cancel ends the edit first, so that the refresh meets a dataset with no pending changes.
        t->Cancel();
        t->Refresh();
    }
}

QDateTime THWDataModule::ServerNow() const
{
    // Without hlm:: the name would find this member itself and call it without end; the same goes
    // for the two methods below.
    return hlm::ServerNow();
}

QDate THWDataModule::ServerDate() const
{
    return hlm::ServerDate();
}

QTime THWDataModule::ServerTime() const
{
    return hlm::ServerTime();
}

void THWDataModule::SQLStorePropStat(const TPropStatParams& p)
{
    // For callers without a transaction; one that has a unit open uses the other overload, so that
    // the activity is committed or undone with its own work.
    db::InOwnUnit([&](db::Unit& unit) { SQLStorePropStat(unit, p); });
}

void THWDataModule::SQLStorePropStat(db::Unit& unit, const TPropStatParams& p)
{
    QSqlDatabase& db = unit.db();
    const QVariant house = GuidParam(p.HouseGUID);
    // Taken once, so that the entry's time stamp and the dates of its tasks start from the same
    // moment.
    const QDateTime now = hlm::ServerNow();

    // The earlier entry goes first, so that storing again replaces it. Without UseDate, entries of
    // this type for the property go whatever their date; with it, only those of the same date.
    QString del = QStringLiteral("DELETE FROM PropStat2 WHERE HouseGUID = ? AND ActionType = ?");
    QVariantList delParams{house, int(p.ActionType)};
    if (p.UseDate) {
        del += QStringLiteral(" AND ActionDate = ?");
        delParams << p.ActionDate;
    }
    sql::exec(db, del, delParams);

    // The property: its address, managing branch and the people its tasks go to.
    QString address, branch;
    int saleType = 0;
    // Slot 0 is unused, so that the user type can serve as the index. Slot 4, the user logged in,
    // is filled after the query.
    QString owners[6]; // by PMActions.UserTypeInt 1..5
    {
        QSqlQuery q = sql::exec(db,
                                QStringLiteral("SELECT H.AddressStringLower, H.SaleTypeInt, H.NegotiatorGUID, "
                                               "H.SalesNegotiatorGUID, H.ValuersResourceID, H.PropMgrGUID, "
                                               "(SELECT B.BranchName FROM Branches B WHERE B.Mnem = H.ManagingMnem "
                                               "LIMIT 1) FROM Houses H WHERE H.\"GUID\" = ?"),
                                {house});
        // If the property is not found, the address and the owners stay empty and the sale type 0,
        // yet the entry is still written.
        if (q.next()) {
            address = q.value(0).toString();
            saleType = q.value(1).toInt();
            owners[1] = q.value(2).toString();
            owners[2] = q.value(3).toString();
            owners[3] = q.value(4).toString();
            owners[5] = q.value(5).toString();
            branch = q.value(6).toString();
        }
    }
    // A property without a known managing branch is booked to the current one.
    if (branch.isEmpty())
        branch = Branch.ThisBranch;
    // A session without a real user leaves the slot empty, so tasks meant for the person logged in
    // are then left out.
    owners[4] = Session.LoginGUID == NoUserGUID ? QString() : Session.LoginGUID;

    QStringList columns{QStringLiteral("HouseGUID"), QStringLiteral("Property"), QStringLiteral("Branch"),
                        QStringLiteral("ActionType"), QStringLiteral("ActionDate"), QStringLiteral("DateTimeAdded"),
                        QStringLiteral("Initials")};
    // Bound by position: the values must stand in the order of the columns above, and the two
    // lists must grow together.
    QVariantList values{house,
                        address.left(kPropertyWidth),
                        branch.left(kBranchWidth),
                        int(p.ActionType),
                        p.ActionDate,
                        now,
                        Session.LoginInits.left(kInitialsWidth)};
    if (p.ActionPrice > Money()) {
        QVariant rate = p.CommRate, amount = p.CommAmount;
        // The vendor's terms are used only if neither figure was given; a rate given alone is
        // stored with a null amount.
        if (rate.isNull() && amount.isNull()) {
            QSqlQuery q = sql::exec(db,
                                    QStringLiteral("SELECT CommissionRate, CommissionAmount FROM Vendors "
                                                   "WHERE HouseGUID = ? LIMIT 1"),
                                    {house});
            if (q.next()) {
                rate = q.value(0);
                amount = q.value(1);
            }
        }
        columns << QStringLiteral("ActionPrice") << QStringLiteral("CommRate") << QStringLiteral("CommAmount");
        values << QVariant::fromValue(p.ActionPrice) << realParam(rate) << moneyParam(amount);
    }
    // The placeholders are counted from the values: 7 without a price, 10 with one.
    sql::exec(db,
              QStringLiteral("INSERT INTO PropStat2 (%1) VALUES (%2)")
                  .arg(columns.join(QStringLiteral(", ")), sql::placeholders(int(values.size()))),
              values);

    // The property-management tasks this activity sets off.
    const bool isSale = saleType == 1;
    QSqlQuery pm = sql::exec(db,
                             QStringLiteral("SELECT UserTypeInt, AfterDaysInt, Narrative FROM \"PMActions\" "
                                            "WHERE Active = TRUE AND ActionID = ? AND SaleOrRentInt = ?"),
                             {int(p.ActionType), isSale ? 1 : 2});
    QStringList rows;
    QVariantList taskValues;
    const QDate today = now.date();
    while (pm.next()) {
        const int userType = pm.value(0).toInt();
        // The range test comes before the index, so a stored user type outside 1 to 5 gives no
        // owner, and its task is skipped.
        const QString owner = userType >= 1 && userType <= 5 ? owners[userType] : QString();
        if (owner.trimmed().isEmpty())
            continue;
        rows << QStringLiteral("(?, ?, ?, ?, ?, ?)");
        // Six values for the six marks above, in the order of the INSERT below. A delay of 14 days
        // set off on 1 March dates the task 15 March.
        taskValues << false << today.addDays(pm.value(1).toInt()) << pm.value(2).toString() << owner << house
                   << isSale;
    }
    // An INSERT with nothing after VALUES is not valid SQL, so an activity without tasks ends
    // here.
    if (rows.isEmpty())
        return;
    sql::exec(db,
              QStringLiteral("INSERT INTO ToDo (Complete, CreateDate, ToDo, ResourceID, HouseGUID, PMIsSale) VALUES ")
                  + rows.join(QStringLiteral(", ")),
              taskValues);
}

} // namespace hlm
