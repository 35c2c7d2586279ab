#include "shell/data/DataModule.h"

#include "shell/data/ClientNames.h"
#include "platform/system/Clock.h"
#include "shell/data/GuidParam.h"
#include "platform/db/Sql.h"

#include <QSqlQuery>

namespace hlm {

namespace {

// Widths of the Events texts: PostgreSQL refuses a longer value.
constexpr int kProspNameWidth = 1024;
constexpr int kNewspaperWidth = 100;
constexpr int kInitialsWidth = 4;
constexpr int kBranchRefWidth = 3;

// Deletes the events of a type of the property and/or applicant given (a null one
// adds no condition), only those of date when it is valid.
QString deleteEventsSql(int eventType, const QVariant& house, const QVariant& prosp, const QDate& date,
                        QVariantList& params)
{
    QString del = QStringLiteral("DELETE FROM Events WHERE EventType = ?");
    params << eventType;
    if (!house.isNull()) {
        del += QStringLiteral(" AND HouseGUID = ?");
        params << house;
    }
    if (!prosp.isNull()) {
        del += QStringLiteral(" AND ProspGUID = ?");
        params << prosp;
    }
    if (date.isValid()) {
        del += QStringLiteral(" AND \"Date\" = ?");
        params << date;
    }
    return del;
}

// "Mrs Jane Smith (Branch)" of the applicant's client; empty without one.
QString applicantName(QSqlDatabase& db, const QVariant& prosp, const QString& branch)
{
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT C.Salutation, C.Initials, C.Surname, C.FirstNames FROM Prospects P "
                                           "JOIN Clients C ON C.\"GUID\" = P.ClientGUID WHERE P.\"GUID\" = ?"),
                            {prosp});
    if (!q.next())
        return {};
    return BuildClientName(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                           q.value(3).toString(), branch);
}

} // namespace

void THWDataModule::SQLStoreEvent(const TEventParams& p)
{
    db::InOwnUnit([&](db::Unit& unit) { SQLStoreEvent(unit, p); });
}

void THWDataModule::SQLStoreEvent(db::Unit& unit, const TEventParams& p)
{
    QSqlDatabase& db = unit.db();
    const QVariant house = GuidParam(p.HouseGUID);
    const QVariant prosp = GuidParam(p.ProspGUID);
    const QDateTime now = hlm::ServerNow();
    const QDate today = now.date();

    // Without a property or an applicant the condition would reach every event of the
    // type, so nothing is deleted then.
    if (p.DelFirst && (!house.isNull() || !prosp.isNull()) && (!p.UseDate || p.ThisDate.isValid())) {
        QVariantList params;
        const QString del = deleteEventsSql(p.EventType, house, prosp, p.UseDate ? p.ThisDate : QDate(), params);
        sql::exec(db, del, params);
    }

    // A property and an applicant are recorded as matched once a day. The pair's
    // rows are found by the applicant (the other columns compared as
    // expressions): a property matched with thousands of applicants in one run
    // would otherwise have all its events or matches of the day read again for
    // each one.
    const bool match = p.EventType == etMatch && !house.isNull() && !prosp.isNull();
    if (match) {
        const QVariantList pairToday{prosp, house, today};
        if (sql::scalar(db,
                        QStringLiteral("SELECT 1 FROM Events WHERE ProspGUID = ? AND +EventType = 8 "
                                       "AND COALESCE(HouseGUID, HouseGUID) = ? AND COALESCE(\"Date\", \"Date\") = ? "
                                       "LIMIT 1"),
                        pairToday)
                .isValid())
            return;
        sql::exec(db,
                  QStringLiteral("DELETE FROM Events WHERE ProspGUID = ? AND +EventType = 8 "
                                 "AND COALESCE(HouseGUID, HouseGUID) = ? AND COALESCE(\"Date\", \"Date\") = ?"),
                  pairToday);
        sql::exec(db,
                  QStringLiteral("DELETE FROM Matches WHERE ProspGUID = ? AND COALESCE(HouseGUID, HouseGUID) = ? "
                                 "AND COALESCE(MatchDate, MatchDate) = ?"),
                  pairToday);
    }

    QString name = p.PName;
    if (name.isEmpty() && !prosp.isNull())
        name = applicantName(db, prosp, Branch.ThisBranch);

    // A given date without a valid time stores no time.
    const bool dated = p.ThisDate.isValid();
    sql::exec(db,
              QStringLiteral("INSERT INTO Events (HouseGUID, ProspGUID, EventType, \"Date\", \"Time\", DateEntered, "
                             "ProspName, AmendDateTime, BranchRef, Comments, Initials) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {house, prosp, p.EventType, dated ? p.ThisDate : today, dated ? p.ThisTime : now.time(), today,
               name.left(kProspNameWidth), now, Branch.ThisBranchRef.left(kBranchRefWidth), p.Comments,
               Session.LoginInits.left(kInitialsWidth)});

    if (match)
        sql::exec(db,
                  QStringLiteral("INSERT INTO Matches (HouseGUID, ProspGUID, MatchDate, FromScreen) VALUES (?, ?, ?, ?)"),
                  {house, prosp, today, int(p.FromScreen)});
}

void THWDataModule::SQLDeleteEvent(const QString& houseGUID, const QString& prospGUID, int eventType,
                                   const QDate& thisDate)
{
    db::InOwnUnit([&](db::Unit& unit) { SQLDeleteEvent(unit, houseGUID, prospGUID, eventType, thisDate); });
}

void THWDataModule::SQLDeleteEvent(db::Unit& unit, const QString& houseGUID, const QString& prospGUID,
                                   int eventType, const QDate& thisDate)
{
    const QVariant house = GuidParam(houseGUID);
    const QVariant prosp = GuidParam(prospGUID);
    if (house.isNull() && prosp.isNull())
        return;
    QVariantList params;
    const QString del = deleteEventsSql(eventType, house, prosp, thisDate, params);
    sql::exec(unit.db(), del, params);
}

void THWDataModule::SQLStoreNewspaperEvent(const QString& houseGUID, const QString& newspaper,
                                           const QDate& thisDate)
{
    db::InOwnUnit([&](db::Unit& unit) { SQLStoreNewspaperEvent(unit, houseGUID, newspaper, thisDate); });
}

void THWDataModule::SQLStoreNewspaperEvent(db::Unit& unit, const QString& houseGUID, const QString& newspaper,
                                           const QDate& thisDate)
{
    const QVariant house = GuidParam(houseGUID);
    const QDateTime now = hlm::ServerNow();
    sql::exec(unit.db(),
              QStringLiteral("INSERT INTO Events (HouseGUID, EventType, \"Date\", \"Time\", DateEntered, AmendDateTime, "
                             "BranchRef, Newspaper, Initials) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {house, int(etNewspaper), thisDate, now.time(), now.date(), now,
               Branch.ThisBranchRef.left(kBranchRefWidth), newspaper.left(kNewspaperWidth),
               Session.LoginInits.left(kInitialsWidth)});
}

} // namespace hlm
