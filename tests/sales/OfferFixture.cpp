/*
 * Gives sales tests a database with known contents and short ways to fill it with properties,
 * applicants, offers and price entries. start() opens the database and must succeed before
 * anything else; begin() then resets the tables, the clock and the login for a test, and end() and
 * stop() take the two stages down. The add functions return GUIDs, which link the rows and are
 * passed on to later calls.
 */
#include "OfferFixture.h"

#include "platform/core/Money.h"
#include "platform/db/Sql.h"

#include <QtTest>

namespace hlm::test {

// Returns false, with the reason in the log, when no test database is available. No session is
// made then, so begin() must not be called.
bool OfferFixture::start()
{
    m_tdb = std::make_unique<TestDb>();
    if (!m_tdb->available()) {
        qWarning("%s", qPrintable(m_tdb->skipReason()));
        return false;
    }
    m_tdb->activate();
    m_session = std::make_unique<TDBWithSession>();
    CreateFullDatabase(m_session->db());
    WriteConnectionSettings(*m_tdb);
    return true;
}

// Takes things down in the reverse order of start(). It calls end() itself, which does no harm if
// the test has already ended, as resetting an empty pointer does nothing.
void OfferFixture::stop()
{
    end();
    m_session.reset();
    m_tdb.reset();
}

void OfferFixture::begin()
{
    for (const char* t : {"Offers", "OffersDet", "OfferNotes", "Events", "PropStat2", "ToDo", "Houses", "Vendors",
                          "Prospects", "Clients", "SalesChasing", "SalesChasingDates", "Viewings", "Telephones",
                          "Solicitors", "Chain", "EstateAgents"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    ResetSettingsTables(db());
    AddBranch(db(), QStringLiteral("Hollowmere Central"), QStringLiteral("HOL"), true);
    const QString user = AddUser(db(), QStringLiteral("JANE"), QStringLiteral("HOL"), {},
                                 {{QStringLiteral("Initials"), QStringLiteral("jqp")}});
    // The clock is fixed before the login and released after the data module, so the module exists
    // only under the fixed time.
    m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 6, 15), QTime(12, 0)));
    m_dm = LoggedInDataModule(*m_tdb, user, QStringLiteral("jqp"));
}

void OfferFixture::end()
{
    m_dm.reset();
    m_clock.reset();
}

// extra may add columns or override the sale type, sale status, asking price and archive flag;
// without it the price is 260000 pounds. The three address columns always come from address, even
// if extra names them. A client and a Vendors row are added too, which vendorClientOf() relies on.
QString OfferFixture::addProperty(const QString& address, const QVariantMap& extra)
{
    const QString owner = InsertRow(db(), QStringLiteral("Clients"),
                                    {{"Salutation", "Mr"}, {"FirstNames", "Victor"}, {"Surname", "Vendor"},
                                     {"Address", "1 Vendor Row"}, {"NameAndAddressString", "Vendor, 1 Vendor Row"}});
    QVariantMap row = extra;
    row.insert(QStringLiteral("HouseAddress"), address);
    row.insert(QStringLiteral("AddressStringLower"), address.toLower());
    row.insert(QStringLiteral("AddressString"), address.toUpper());
    row.insert(QStringLiteral("SaleTypeInt"), row.value(QStringLiteral("SaleTypeInt"), 1));
    row.insert(QStringLiteral("SaleStatusInt"), row.value(QStringLiteral("SaleStatusInt"), 1));
    row.insert(QStringLiteral("AskPrice"), row.value(QStringLiteral("AskPrice"), Money::fromPounds(260000).toVariant()));
    row.insert(QStringLiteral("Archived"), row.value(QStringLiteral("Archived"), false));
    const QString house = InsertRow(db(), QStringLiteral("Houses"), row);
    InsertRow(db(), QStringLiteral("Vendors"), {{"HouseGUID", house}, {"ClientGUID", owner}, {"Archived", false}});
    return house;
}

// Returns the GUID of the Prospects row, not of the client made for it; clientOfApplicant() gives
// the latter.
QString OfferFixture::addApplicant(const QString& surname, const QVariantMap& extra)
{
    const QString client =
        InsertRow(db(), QStringLiteral("Clients"),
                  {{"Salutation", "Mrs"}, {"FirstNames", "Jane"}, {"Surname", surname},
                   {"Address", "2 Buyer Lane"}, {"NameAndAddressString", surname + ", 2 Buyer Lane"}});
    QVariantMap row = extra;
    row.insert(QStringLiteral("ClientGUID"), client);
    row.insert(QStringLiteral("Archived"), row.value(QStringLiteral("Archived"), false));
    row.insert(QStringLiteral("SaleTypeInt"), row.value(QStringLiteral("SaleTypeInt"), 1));
    return InsertRow(db(), QStringLiteral("Prospects"), row);
}

QString OfferFixture::clientOfApplicant(const QString& prosp)
{
    return value(QStringLiteral("SELECT ClientGUID FROM Prospects WHERE \"GUID\" = ?"), {prosp}).toString();
}

QString OfferFixture::vendorClientOf(const QString& house)
{
    return value(QStringLiteral("SELECT ClientGUID FROM Vendors WHERE HouseGUID = ?"), {house}).toString();
}

// Prices are not set here: addEntry() adds them as separate rows for the same property and
// applicant. The three flags are written as false unless extra sets them.
QString OfferFixture::addOffer(const QString& house, const QString& prosp, const QVariantMap& extra)
{
    QVariantMap row = extra;
    row.insert(QStringLiteral("HouseGUID"), house);
    row.insert(QStringLiteral("ProspGUID"), prosp);
    for (const char* flag : {"BridgingFacilities", "IncompleteChain", "FinanceConfirmed"})
        row.insert(QLatin1String(flag), row.value(QLatin1String(flag), false));
    return InsertRow(db(), QStringLiteral("Offers"), row);
}

QString OfferFixture::addEntry(const QString& house, const QString& prosp, qint64 pounds, int status,
                               const QDate& date, const QTime& time)
{
    return InsertRow(db(), QStringLiteral("OffersDet"),
                     {{"HouseGUID", house}, {"ProspGUID", prosp}, {"Price", Money::fromPounds(pounds).toVariant()},
                      {"OffDate", date}, {"OffTime", time}, {"Init", "AB"}, {"LetterSent", false},
                      {"Status", status}});
}

int OfferFixture::count(const QString& sql, const QVariantList& params)
{
    return sql::scalar(db(), sql, params).toInt();
}

QVariant OfferFixture::value(const QString& sql, const QVariantList& params)
{
    return sql::scalar(db(), sql, params);
}

// Shows whether run() reports a database error. A trigger makes the given event, such as INSERT,
// fail on the table while run() is called, and the result is true if an exception came out. False
// means that the event touched no row or that the error was swallowed.
bool OfferFixture::failsUnderFault(const QString& event, const QString& table, const std::function<void()>& run)
{
    if (m_tdb->engine() == Engine::PostgreSQL)
        sql::execBatch(db(), {QStringLiteral("CREATE OR REPLACE FUNCTION hlm_test_fault() RETURNS trigger LANGUAGE plpgsql "
                                             "AS $$ BEGIN RAISE EXCEPTION 'injected fault'; END $$"),
                              QStringLiteral("CREATE TRIGGER hlm_test_fault BEFORE %1 ON %2 FOR EACH ROW "
                                             "EXECUTE FUNCTION hlm_test_fault()")
                                  .arg(event, table)});
    else
        sql::execBatch(db(), {QStringLiteral("CREATE TRIGGER hlm_test_fault BEFORE %1 ON %2 "
                                             "BEGIN SELECT RAISE(ABORT, 'injected fault'); END")
                                  .arg(event, table)});

    bool failed = false;
    // The exception is held back so that the trigger is removed before returning; otherwise later
    // writes to the table would fail as well.
    try {
        run();
    } catch (const std::exception&) {
        failed = true;
    }
    // The trigger goes first, as PostgreSQL does not drop a function that a trigger still uses.
    if (m_tdb->engine() == Engine::PostgreSQL)
        sql::execBatch(db(), {QStringLiteral("DROP TRIGGER hlm_test_fault ON %1").arg(table),
                              QStringLiteral("DROP FUNCTION hlm_test_fault()")});
    else
        sql::execBatch(db(), {QStringLiteral("DROP TRIGGER hlm_test_fault")});
    return failed;
}

} // namespace hlm::test
