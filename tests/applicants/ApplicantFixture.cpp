/*
 * Seeds a test database with the lookup rows, clients and applicants that the applicant window
 * tests need, and opens that window. The helpers build on one another: classifications are
 * inserted and loaded into the data module, a client's GUID is passed on to create its applicant,
 * and the applicant's GUID then opens the window. Nothing is kept here between calls; everything
 * travels through the database and the return values.
 */
#include "ApplicantFixture.h"

#include "applicants/record/ProspectDet.h"

#include <QCoreApplication>

#include "platform/db/Sql.h"
#include "shell/data/DataModule.h"

namespace hlm::test {

ApplicantClasses AddApplicantClasses(QSqlDatabase& db, THWDataModule& dm, bool budget)
{
    // Emptied first, so a repeated call ends with the same rows and not with duplicates.
    for (const char* t : {"NewClasses", "SubClasses", "SearchDef", "SearchDefLettings"})
        sql::exec(db, QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    auto cls = [&db](int id, const QString& name, const QList<QPair<int, QString>>& subs) {
        InsertRow(db, QStringLiteral("NewClasses"), {{"ClassID", id}, {"ClassName", name}});
        for (const auto& [sub, text] : subs)
            InsertRow(db, QStringLiteral("SubClasses"), {{"ClassID", id}, {"SubID", sub}, {"SubName", text}, {"Map", 0x00FF00}});
    };
    cls(1, QStringLiteral("Type"), {{1, "House"}, {2, "Flat"}, {3, "Bungalow"}});
    cls(2, QStringLiteral("Style"), {{1, "Modern"}, {2, "Period"}});
    cls(-1, QStringLiteral("Sale Status"), {{1, "First Time Buyer"}, {4, "Cash Buyer"}});
    if (budget)
        cls(-11, QStringLiteral("Budget"), {{1, "Low"}, {2, "High"}});
    ApplicantClasses areas;
    for (const char* name : {"North", "South"}) {
        const QString g = InsertRow(db, QStringLiteral("SearchDef"), {{"Desc", QString::fromLatin1(name)}});
        // InsertRow gives back the GUID, while callers want the area's number, so the number is
        // read back by that GUID.
        areas.sales << sql::scalar(db, QStringLiteral("SELECT \"Num\" FROM SearchDef WHERE \"GUID\" = ?"), {g}).toInt();
    }
    const QString g = InsertRow(db, QStringLiteral("SearchDefLettings"), {{"Desc", QStringLiteral("Centre")}});
    areas.lettings << sql::scalar(db, QStringLiteral("SELECT \"Num\" FROM SearchDefLettings WHERE \"GUID\" = ?"), {g})
                          .toInt();
    // Has to follow the inserts, or the module would load the tables without them.
    dm.LoadClassifications();
    return areas;
}

QString AddApplicantClient(QSqlDatabase& db, const QString& surname, const QString& town)
{
    const QString client =
        InsertRow(db, QStringLiteral("Clients"),
                  {{"Surname", surname},
                   {"Address", QStringLiteral("1 High Street\r\n") + town},
                   {"Address_Town", town},
                   {"NameAndAddressString", surname + QStringLiteral(", 1 High Street, ") + town + QStringLiteral(", HM1 1AA")},
                   {"ReviewFreq", 30}});
    InsertRow(db, QStringLiteral("Telephones"),
              {{"ClientGUID", client}, {"DeviceType", 1}, {"Address", QStringLiteral("01632 960000")}});
    return client;
}

QString AddApplicant(QSqlDatabase& db, const QString& client, const QVariantMap& extra)
{
    QVariantMap row = extra;
    row.insert(QStringLiteral("ClientGUID"), client);
    // These defaults fill just the columns that extra leaves out, so a caller's MaxPrice wins over
    // 300000. ClientGUID is different: the insert above replaces whatever extra held.
    for (const auto& [k, v] : std::initializer_list<std::pair<const char*, QVariant>>{
             {"ProspRef", "HOL0000500"}, {"OwnStatusInt", 1}, {"MaxPrice", 300000}, {"MinPrice", 100000},
             {"SaleTypeInt", 1}, {"Archived", false}})
        if (!row.contains(QString::fromLatin1(k)))
            row.insert(QString::fromLatin1(k), v);
    return InsertRow(db, QStringLiteral("Prospects"), row);
}

std::unique_ptr<TProspPurchaserForm> OpenApplicantWindow(QWidget* owner, const QString& guid, bool archive)
{
    auto w = std::make_unique<TProspPurchaserForm>(owner, guid, archive);
    w->resize(1024, 740);
    w->show();
    // Lets the events queued by show() run before a test looks at the window; the second pass
    // gives work queued by the first a chance to run too.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return w;
}

} // namespace hlm::test
