/*
 * Checks which change notices reach subscribers when database work is committed, rolled back,
 * nested or done through a dataset. Each test builds the schema, listens, writes through a
 * db::Unit or a TTable, and compares the notices collected. take() returns what was heard and
 * empties it, so one call can prove silence before a commit and the next sees just what followed.
 * Listening starts after createSchema, so nothing done while building the schema is counted.
 */
#include "ChangeHub.h"
#include "Guid.h"
#include "ShellFixture.h"
#include "Sql.h"
#include "SqlDataset.h"
#include "TDBWithSession.h"
#include "TestDb.h"
#include "Unit.h"

#include <QtTest>

using namespace hlm;

namespace {

void createSchema()
{
    TDBWithSession s;
    test::CreateFullDatabase(s.db());
}

// Inserts through plain SQL, which tells the unit the table but not the row, so the notice reports
// anyRow for Clients.
QString insertClient(QSqlDatabase& db)
{
    const QString guid = NewGuid();
    sql::exec(db, QStringLiteral("INSERT INTO Clients (\"GUID\", Surname) VALUES (?, ?)"), {guid, QStringLiteral("Ash")});
    return guid;
}

} // namespace

class TstChangeHub : public QObject {
    Q_OBJECT
private slots:
    void commitSendsOneNotice();
    void datasetPostNamesItsRow();
    void rollbackSendsNothing();
    void nestedUnitsSendOnTheOutermostCommit();
    void subscriberGoesWithItsWindow();
};

void TstChangeHub::commitSendsOneNotice()
{
    HLM_REQUIRE_TESTDB(tdb);
    createSchema();
    test::HeardChanges heard;
    TDBWithSession s;
    const QString house = NewGuid();
    {
        db::Unit unit(s.db());
        insertClient(unit.db());
        // Matches no row and spells the table in lower case; with the insert above it must still
        // give a single entry, Clients.
        sql::exec(unit.db(), QStringLiteral("UPDATE clients SET Surname = ? WHERE 1 = 0"), {QStringLiteral("x")});
        sql::execBatch(unit.db(), {QStringLiteral("CREATE TEMP TABLE Scratch (a INTEGER)"),
                                   QStringLiteral("INSERT INTO Scratch (a) VALUES (1)")});
        sql::exec(unit.db(), QStringLiteral("SELECT COUNT(*) FROM Houses"));
        // Names the row outright, with table and GUID in another case; the checks below expect the
        // catalogue name and the GUID as NewGuid spelled it.
        unit.wrote(QStringLiteral("HOUSES"), house.toLower());
        // Nothing is told before the commit.
        QVERIFY(heard.take().isEmpty());
        unit.commit();
    }
    const QList<db::ChangeSet> notices = heard.take();
    QCOMPARE(notices.size(), 1);
    const db::ChangeSet& n = notices.first();
    // Catalogue spelling; a temporary table and a read are nobody's concern.
    QCOMPARE(n.tables(), QStringList({"Clients", "Houses"}));
    QVERIFY(n.anyRow(QStringLiteral("Clients")));
    // Once anyRow holds, touches answers yes even for a GUID that was just made up.
    QVERIFY(n.touches(QStringLiteral("CLIENTS"), NewGuid()));
    QVERIFY(!n.anyRow(QStringLiteral("Houses")));
    QCOMPARE(n.rows(QStringLiteral("Houses")), QSet<QString>({house}));
    QVERIFY(n.touches(QStringLiteral("Houses"), house.toLower()));
    QVERIFY(!n.touches(QStringLiteral("Houses"), NewGuid()));
    QVERIFY(!n.touches(QStringLiteral("Vendors")));
}

void TstChangeHub::datasetPostNamesItsRow()
{
    HLM_REQUIRE_TESTDB(tdb);
    createSchema();
    test::HeardChanges heard;
    TDBWithSession s;
    TTable clients(s.db(), QStringLiteral("Clients"));
    clients.Open();

    // A post outside any unit is a unit of its own.
    clients.Append();
    clients.FieldByName(QStringLiteral("Surname")).SetValue(QStringLiteral("Birch"));
    clients.Post();
    // The test never sets GUID, so it is read back after Post, when the new row has one.
    const QString first = clients.FieldByName(QStringLiteral("GUID")).AsString();
    QList<db::ChangeSet> notices = heard.take();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().tables(), QStringList({"Clients"}));
    QVERIFY(!notices.first().anyRow(QStringLiteral("Clients")));
    QCOMPARE(notices.first().rows(QStringLiteral("Clients")), QSet<QString>({first}));

    // Inside a unit the posts (an edit and a delete) join it: one notice at its commit.
    clients.Append();
    clients.FieldByName(QStringLiteral("Surname")).SetValue(QStringLiteral("Cedar"));
    clients.Post();
    const QString second = clients.FieldByName(QStringLiteral("GUID")).AsString();
    // Drops the notice of the second post, so that the silence check inside the unit starts from
    // nothing.
    heard.take();
    {
        db::Unit unit(s.db());
        QVERIFY(clients.Locate(QStringLiteral("GUID"), first));
        clients.Edit();
        clients.FieldByName(QStringLiteral("Surname")).SetValue(QStringLiteral("Beech"));
        clients.Post();
        QVERIFY(clients.Locate(QStringLiteral("GUID"), second));
        clients.Delete();
        QVERIFY(heard.take().isEmpty());
        unit.commit();
    }
    notices = heard.take();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().rows(QStringLiteral("Clients")), QSet<QString>({first, second}));
    QVERIFY(!notices.first().anyRow(QStringLiteral("Clients")));
}

// The unit leaves its scope without commit, which undoes the insert; the count of 0 shows that the
// data went back as well as the notice.
void TstChangeHub::rollbackSendsNothing()
{
    HLM_REQUIRE_TESTDB(tdb);
    createSchema();
    test::HeardChanges heard;
    TDBWithSession s;
    {
        db::Unit unit(s.db());
        insertClient(unit.db());
        unit.wrote(QStringLiteral("Houses"), NewGuid());
    }
    QVERIFY(heard.take().isEmpty());
    QCOMPARE(sql::scalar(s.db(), QStringLiteral("SELECT COUNT(*) FROM Clients")).toInt(), 0);
}

void TstChangeHub::nestedUnitsSendOnTheOutermostCommit()
{
    HLM_REQUIRE_TESTDB(tdb);
    createSchema();
    test::HeardChanges heard;
    TDBWithSession s;
    const QString kept = NewGuid(), dropped = NewGuid();
    {
        db::Unit outer(s.db());
        {
            db::Unit inner(s.db());
            // current gives the innermost open unit of the connection.
            QCOMPARE(db::Unit::current(s.db()), &inner);
            inner.wrote(QStringLiteral("Houses"), kept);
            inner.commit();
        }
        QVERIFY(heard.take().isEmpty());
        {
            db::Unit inner(s.db());
            inner.wrote(QStringLiteral("Houses"), dropped);
            insertClient(inner.db());
        } // rolled back: its rows are not written, so not told
        QCOMPARE(db::Unit::current(s.db()), &outer);
        QVERIFY(heard.take().isEmpty());
        outer.commit();
        // The commit already ends the unit for current, although the object is still in scope.
        QVERIFY(!db::Unit::current(s.db()));
    }
    const QList<db::ChangeSet> notices = heard.take();
    QCOMPARE(notices.size(), 1);
    // Clients is absent because its insert belonged to the inner unit that was rolled back.
    QCOMPARE(notices.first().tables(), QStringList({"Houses"}));
    QCOMPARE(notices.first().rows(QStringLiteral("Houses")), QSet<QString>({kept}));
}

void TstChangeHub::subscriberGoesWithItsWindow()
{
    HLM_REQUIRE_TESTDB(tdb);
    createSchema();
    // Declared before owner because the subscriber holds a reference to it.
    int heard = 0;
    auto owner = std::make_unique<QObject>();
    TChangeHub::instance().subscribe(owner.get(), [&heard](const db::ChangeSet&) {
        ++heard;
        throw DbError(QStringLiteral("refresh failed"));
    });
    test::HeardChanges other;
    // Qt fails the test if this warning does not come, and one call covers one message.
    QTest::ignoreMessage(QtWarningMsg, "A window could not refresh after a change: refresh failed");
    db::InOwnUnit([](db::Unit& unit) { unit.wrote(QStringLiteral("Houses"), NewGuid()); });
    // A subscriber's failure is its own: the others still hear.
    QCOMPARE(other.take().size(), 1);
    QCOMPARE(heard, 1);
    // Destroying the owner ends the subscription, so the next commit leaves the count at 1.
    owner.reset();
    db::InOwnUnit([](db::Unit& unit) { unit.wrote(QStringLiteral("Houses"), NewGuid()); });
    QCOMPARE(other.take().size(), 1);
    QCOMPARE(heard, 1);
}

QTEST_MAIN(TstChangeHub)
#include "tst_changehub.moc"
