/*
 * Exercises the helpers that keep professionals as two rows: a Clients row with the details and a
 * link row in a table chosen by category (1 estate agent, 2 solicitor, 3 surveyor). The tests
 * share one database session, opened once in initTestCase, and init empties the tables before each
 * test, so many checks can read a table without a WHERE. Most tests create the pair through
 * addProfessional, call one helper and read the rows back with SQL. The solicitor test instead
 * drives TClientRecord, forcing its first save to fail and then repeating it.
 */
#include "shell/clients/ClientRecord.h"
#include "platform/db/DbError.h"
#include "shell/clients/Professionals.h"
#include "ShellFixture.h"
#include "platform/db/Sql.h"

#include <QSqlQuery>
#include <QtTest>

using namespace hlm;
using hlm::test::InsertRow;

namespace {

// Reads the first value of a query as an int, so it serves for plain columns as well as COUNT(*).
// A NULL value also comes back as 0, so an expected 0 is only telling on a COUNT.
int count(QSqlDatabase& db, const QString& sql, const QVariantList& params = {})
{
    return sql::scalar(db, sql, params).toInt();
}

} // namespace

class TstProfessionals : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void inUse_data();
    void inUse();
    void deleteKeepsTheClient();
    void cloneCopiesTheFirm();
    void namesOfTheList();
    void newSolicitorIsAllOrNothing();
    void chosenAgainKeepsOneLink();

private:
    // Dereferences m_session, so it can be called only once initTestCase has filled it.
    QSqlDatabase& db() { return m_session->db(); }
    QString addProfessional(int category, const QString& surname, QVariantMap extra = {});
    // Declared before m_session, so it is destroyed after it and the database outlives the
    // session.
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
};

void TstProfessionals::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
}

void TstProfessionals::init()
{
    // Table names cannot be bound as SQL parameters, so they are put into the text. A new test
    // that writes to another table must add it here, or its rows carry over.
    for (const char* t : {"Clients", "Telephones", "Solicitors", "EstateAgents", "Surveyors", "Surveys"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
}

// Adds the client and its link row and returns the GUID of the link, not of the client. Tests that
// need the client read ClientGUID from the link table.
QString TstProfessionals::addProfessional(int category, const QString& surname, QVariantMap extra)
{
    // A Surname in extra wins over the argument, even a null one, which is how namesOfTheList
    // makes a firm without a person.
    if (!extra.contains("Surname"))
        extra.insert("Surname", surname);
    // Replaces any Category in extra, so the client row agrees with the link table picked below.
    extra.insert("Category", category);
    const QString client = InsertRow(db(), "Clients", extra);
    return InsertRow(db(), ProfessionalTable(category), {{"ClientGUID", client}});
}

void TstProfessionals::inUse_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("warning");
    // Each row names the table and column whose rows count as use. Surveyors differ: they are held
    // by Surveys, the other two by Clients.
    QTest::newRow("estate agent") << 1 << "Clients" << "EstateAgentGUID"
                                  << "This estate agent cannot be deleted as he/she is assigned to a client";
    QTest::newRow("solicitor") << 2 << "Clients" << "SolicitorGUID"
                               << "This solicitor cannot be deleted as he/she is assigned to a client";
    QTest::newRow("surveyor") << 3 << "Surveys" << "SurveyorGUID"
                              << "This surveyor cannot be deleted as he/she has property surveys assigned";
}

void TstProfessionals::inUse()
{
    QFETCH(int, category);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, warning);
    const QString link = addProfessional(category, "Brown");
    QVERIFY(!ProfessionalInUse(db(), category, link));
    const QString user = InsertRow(db(), table, {{column, link}});
    QVERIFY(ProfessionalInUse(db(), category, link));
    QCOMPARE(ProfessionalInUseWarning(category), warning);
    // Removing the referring row must free the professional again, which shows that the answer
    // follows the rows present at the time of the call.
    sql::exec(db(), QStringLiteral("DELETE FROM %1 WHERE \"GUID\" = ?").arg(table), {user});
    QVERIFY(!ProfessionalInUse(db(), category, link));
}

void TstProfessionals::deleteKeepsTheClient()
{
    const QString link = addProfessional(2, "Brown");
    DeleteProfessionalLink(db(), 2, link);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Solicitors"), 0);
    // The client stays and even keeps Category 2; only the Solicitors row goes.
    QCOMPARE(count(db(), "SELECT Category FROM Clients WHERE Surname = 'Brown'"), 2);
}

void TstProfessionals::cloneCopiesTheFirm()
{
    // The fields fall into two groups: firm details that the copy must carry, and the surname and
    // combined name string, which it must leave empty.
    const QString link = addProfessional(2, "Brown",
                                         {{"Company", "Law & Co"}, {"Initials", "J"}, {"Address", "1 Court\r\nTown"},
                                          {"Address_PostCode", "AB1 2CD"}, {"Latitude", 51.5}, {"Important", true},
                                          {"UserCategory", 3}, {"NameAndAddressString", "Brown J,Law & Co"}});
    const QString client = sql::scalar(db(), "SELECT ClientGUID FROM Solicitors").toString();
    InsertRow(db(), "Telephones", {{"ClientGUID", client}, {"DeviceType", 1}, {"Address", "01234 567890"},
                                   {"Detail", "Work"}, {"Default", true}, {"PrefTime", 3}});
    InsertRow(db(), "Telephones", {{"ClientGUID", client}, {"DeviceType", 4}, {"Address", "law@example.com"}});

    db::Unit unit(db());
    const QString copy = CloneProfessional(unit, 2, link, "HOL0000009");
    unit.commit();
    QVERIFY(!copy.isEmpty() && copy != link);
    // Starts from the returned link and joins to its client, so the checks below also prove that
    // the new link row points at an existing client.
    const QSqlRecord row = sql::firstRow(
        db(), "SELECT C.* FROM Solicitors S JOIN Clients C ON C.\"GUID\" = S.ClientGUID WHERE S.\"GUID\" = ?", {copy});
    QCOMPARE(row.value("Company").toString(), QString("Law & Co"));
    QCOMPARE(row.value("ClientRef").toString(), QString("HOL0000009"));
    QCOMPARE(row.value("Category").toInt(), 2);
    QCOMPARE(row.value("UserCategory").toInt(), 3);
    QCOMPARE(row.value("Address").toString(), QString("1 Court\r\nTown"));
    QCOMPARE(row.value("Latitude").toDouble(), 51.5);
    QVERIFY(row.value("Important").toBool());
    QVERIFY(row.value("Surname").toString().isEmpty());
    QVERIFY(row.value("NameAndAddressString").toString().isEmpty());
    const QString newClient = row.value("GUID").toString();
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Telephones WHERE ClientGUID = ?", {newClient}), 2);
    QCOMPARE(count(db(), "SELECT PrefTime FROM Telephones WHERE ClientGUID = ? AND DeviceType = 1", {newClient}), 3);
    // Both numbers are copied, and PrefTime 3 with them, but the Default mark of the first is not.
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Telephones WHERE ClientGUID = ? AND \"Default\" = ?", {newClient, true}), 0);
}

void TstProfessionals::namesOfTheList()
{
    addProfessional(1, "Green", {{"Initials", "A"}, {"Salutation", "Mr"}, {"Company", "Homes"}});
    addProfessional(1, "Grey");
    // The empty argument is unused here because extra already holds a null Surname.
    addProfessional(1, "", {{"Company", "Firm Only"}, {"Surname", QVariant()}});
    QStringList names;
    for (const TProfessionalName& n : LoadProfessionalNames(db(), 1))
        names << n.ClientName + "|" + n.Company;
    // Sorted so that the test does not depend on the order of loading. "Green" comes before "Grey"
    // as e precedes y, and the entry starting with "|" comes last because that character sorts
    // after the letters.
    names.sort();
    // A surname without initials still keeps its comma and space, "Grey, ", while a missing
    // surname gives an empty name with no comma.
    QCOMPARE(names, (QStringList{"Green, A Mr|Homes", "Grey, |", "|Firm Only"}));
}

// A new solicitor saved with its link row: the client and the Solicitors row come
// together, and a failure between the two leaves neither.
void TstProfessionals::newSolicitorIsAllOrNothing()
{
    TClientRecordSettings settings;
    settings.Category = 2;
    settings.CreateRecord = true;
    settings.Stamp.ServerDate = QDate(2026, 6, 15);
    // The record works through this session while the checks read through db(). It is declared
    // before r, so it outlives the record that uses it.
    TDBWithSession s;
    TClientRecord r(s.db(), settings);
    const QString guid = r.OpenNew("HOL0000010");
    r.qClient().FieldByName("Surname").SetValue("Lawson");
    r.qClient().FieldByName("Company").SetValue("Lawson Legal");

    // With the table renamed, the link row cannot be written, so Save must throw. The name is put
    // back before the counts, which read Solicitors, and before the second Save.
    sql::execBatch(db(), {"ALTER TABLE Solicitors RENAME TO SolicitorsAway"});
    QVERIFY_THROWS_EXCEPTION(DbError, r.Save());
    sql::execBatch(db(), {"ALTER TABLE SolicitorsAway RENAME TO Solicitors"});
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Clients"), 0);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Solicitors"), 0);
    // The typed client is still there to be saved again.
    QCOMPARE(r.qClient().State(), dsInsert);
    QCOMPARE(r.ClientGUID(), guid);
    QCOMPARE(r.Text("Company"), QString("Lawson Legal"));

    // The same record object is saved again without retyping. The client must get the GUID that
    // OpenNew returned, and exactly one row.
    QVERIFY(r.Save());
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Clients WHERE \"GUID\" = ?", {guid}), 1);
    QCOMPARE(sql::scalar(db(), "SELECT \"GUID\" FROM Solicitors WHERE ClientGUID = ?", {guid}).toString(), r.LinkGUID());
    QCOMPARE(sql::scalar(db(), "SELECT NameAndAddressString FROM Clients").toString(), QString("Lawson,Lawson Legal"));
}

void TstProfessionals::chosenAgainKeepsOneLink()
{
    const QString link = addProfessional(1, "Agent");
    const QString client = sql::scalar(db(), "SELECT ClientGUID FROM EstateAgents").toString();
    db::Unit unit(db());
    // The client already has a link, so the call must return that GUID instead of adding a second
    // row; the count of 1 below confirms it.
    QCOMPARE(EnsureProfessionalLink(unit, 1, client), link);
    unit.commit();
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM EstateAgents"), 1);
    QCOMPARE(FindProfessionalLink(db(), 1, client), link);
}

QTEST_MAIN(TstProfessionals)
#include "tst_professionals.moc"
