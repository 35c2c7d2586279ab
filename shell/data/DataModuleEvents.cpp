#include "DataModule.h"

#include "ClientNames.h"
#include "Clock.h"
#include "GuidParam.h"
#include "Sql.h"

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

void THWDataModule::SQLStoreEvent(const QString& houseGUID, const QString& prospGUID, const QString& pName,
                                  int eventType, const QString& comments, const QDate& thisDate,
                                  const QTime& thisTime, THLMScreenType fromScreen, bool delFirst, bool useDate)
{
    TDBWithSession s;
    sql::Transaction t(s.db());
    SQLStoreEvent(s.db(), houseGUID, prospGUID, pName, eventType, comments, thisDate, thisTime, fromScreen, delFirst,
                  useDate);
    t.commit();
}

void THWDataModule::SQLStoreEvent(QSqlDatabase& db, const QString& houseGUID, const QString& prospGUID,
                                  const QString& pName, int eventType, const QString& comments,
                                  const QDate& thisDate, const QTime& thisTime, THLMScreenType fromScreen,
                                  bool delFirst, bool useDate)
{
    const QVariant house = GuidParam(houseGUID);
    const QVariant prosp = GuidParam(prospGUID);
    const QDateTime now = hlm::ServerNow();
    const QDate today = now.date();

    // Without a property or an applicant the condition would reach every event of the
    // type, so nothing is deleted then.
    if (delFirst && (!house.isNull() || !prosp.isNull()) && (!useDate || thisDate.isValid())) {
        QVariantList params;
        const QString del = deleteEventsSql(eventType, house, prosp, useDate ? thisDate : QDate(), params);
        sql::exec(db, del, params);
    }

    // A property and an applicant are recorded as matched once a day.
    const bool match = eventType == etMatch && !house.isNull() && !prosp.isNull();
    if (match) {
        const QVariantList pairToday{house, prosp, today};
        if (sql::scalar(db,
                        QStringLiteral("SELECT 1 FROM Events WHERE EventType = 8 AND HouseGUID = ? AND ProspGUID = ? "
                                       "AND \"Date\" = ? LIMIT 1"),
                        pairToday)
                .isValid())
            return;
        sql::exec(db,
                  QStringLiteral("DELETE FROM Events WHERE EventType = 8 AND HouseGUID = ? AND ProspGUID = ? "
                                 "AND \"Date\" = ?"),
                  pairToday);
        sql::exec(db, QStringLiteral("DELETE FROM Matches WHERE HouseGUID = ? AND ProspGUID = ? AND MatchDate = ?"),
                  pairToday);
    }

    QString name = pName;
    if (name.isEmpty() && !prosp.isNull())
        name = applicantName(db, prosp, Branch.ThisBranch);

    // A given date without a valid time stores no time.
    const bool dated = thisDate.isValid();
    sql::exec(db,
              QStringLiteral("INSERT INTO Events (HouseGUID, ProspGUID, EventType, \"Date\", \"Time\", DateEntered, "
                             "ProspName, AmendDateTime, BranchRef, Comments, Initials) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {house, prosp, eventType, dated ? thisDate : today, dated ? thisTime : now.time(), today,
               name.left(kProspNameWidth), now, Branch.ThisBranchRef.left(kBranchRefWidth), comments,
               Session.LoginInits.left(kInitialsWidth)});

    if (match)
        sql::exec(db,
                  QStringLiteral("INSERT INTO Matches (HouseGUID, ProspGUID, MatchDate, FromScreen) VALUES (?, ?, ?, ?)"),
                  {house, prosp, today, int(fromScreen)});
}

void THWDataModule::SQLDeleteEvent(const QString& houseGUID, const QString& prospGUID, int eventType,
                                   const QDate& thisDate)
{
    const QVariant house = GuidParam(houseGUID);
    const QVariant prosp = GuidParam(prospGUID);
    if (house.isNull() && prosp.isNull())
        return;
    QVariantList params;
    const QString del = deleteEventsSql(eventType, house, prosp, thisDate, params);
    TDBWithSession s;
    sql::exec(s.db(), del, params);
}

void THWDataModule::SQLStoreNewspaperEvent(const QString& houseGUID, const QString& newspaper,
                                           const QDate& thisDate)
{
    const QVariant house = GuidParam(houseGUID);
    const QDateTime now = hlm::ServerNow();
    TDBWithSession s;
    sql::exec(s.db(),
              QStringLiteral("INSERT INTO Events (HouseGUID, EventType, \"Date\", \"Time\", DateEntered, AmendDateTime, "
                             "BranchRef, Newspaper, Initials) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {house, int(etNewspaper), thisDate, now.time(), now.date(), now,
               Branch.ThisBranchRef.left(kBranchRefWidth), newspaper.left(kNewspaperWidth),
               Session.LoginInits.left(kInitialsWidth)});
}

} // namespace hlm
