/*
 * Checks the rules behind the admin screens by calling them directly, with no window open. The
 * numbering rules work on lists in memory and the entry checks return a message, empty when the
 * input is fine; the rest change or read one full test database shared by the run. init empties
 * the tables the cases fill, which is why many counts need no WHERE clause. Where something is
 * deleted or cleared, a neighbouring row that must survive is usually stored beside it, so a rule
 * that reaches too far fails as well.
 */
#include "ClassesRules.h"
#include "DbError.h"
#include "EdBranchRules.h"
#include "MemTable.h"
#include "PasswordHash.h"
#include "ShellFixture.h"
#include "Sql.h"
#include "UserAdminRules.h"

#include <QtTest>

using namespace hlm;
using hlm::test::InsertRow;

namespace {

// Returns the bare QVariant, so a caller can still tell a null column from a 0. The params fill
// the question marks in order.
QVariant value(QSqlDatabase& db, const QString& sqlText, const QVariantList& params = {})
{
    return sql::scalar(db, sqlText, params);
}

} // namespace

class TstAdminRules : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void nextClassID_data();
    void nextClassID();
    void nextSubIDReusesTheGap();
    void deleteValueClearsEveryColumn_data();
    void deleteValueClearsEveryColumn();
    void deleteValueFailingHalfWayChangesNothing();
    void deleteClassClearsItsColumnsAndRequirements();

    void userRow_data();
    void userRow();
    void userReferencesAtMostFive();
    void deleteUserTakesTargets();
    void passwordSetAndReset();
    void cloneKeepsOnlyTheDomain();
    void defaultTargetsOnce();

    void branchRow_data();
    void branchRow();
    void percentages_data();
    void percentages();
    void commissionBand_data();
    void commissionBand();
    void mnemonicFrozenByReferences();
    void oneThisBranch();

private:
    QSqlDatabase& db() { return m_session->db(); }
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
};

void TstAdminRules::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    // libsodium has to be initialised before its functions are used, and the password case hashes
    // with it.
    InitSodium();
}

void TstAdminRules::init()
{
    // Vendors, the notes tables and SalesChasingDates are emptied too, because deleting a class
    // value can reach into tables other than those of the class itself.
    for (const char* t : {"Houses", "Prospects", "Vendors", "Clients", "ProspectsSC", "SubClasses", "NewClasses",
                          "CSHNotes", "CSVNotes", "CSPNotes", "OfferNotes", "SalesChasingDates", "Users",
                          "UsersTargets", "Branches"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
}

// used holds the IDs already taken, and both ends of the range belong to it. An expected 0 means
// that no class can be added.
void TstAdminRules::nextClassID_data()
{
    QTest::addColumn<QList<int>>("used");
    QTest::addColumn<int>("rangeStart");
    QTest::addColumn<int>("rangeEnd");
    QTest::addColumn<int>("expected");
    QTest::newRow("first property class") << QList<int>{} << 1 << 10 << 1;
    QTest::newRow("property gap") << QList<int>{1, 2, 4} << 1 << 10 << 3;
    QTest::newRow("property full") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << 1 << 10 << 0;
    // Negative ranges are searched from the end nearest zero: -11 and -12 are taken, so -13 is
    // returned although -15 is free as well.
    QTest::newRow("applicant deleted -13 comes back") << QList<int>{-11, -12, -14} << -15 << -11 << -13;
    QTest::newRow("applicant full") << QList<int>{-11, -12, -13, -14, -15} << -15 << -11 << 0;
    // The used -11 lies outside -25 to -21 and must not count, so the search starts at -21.
    QTest::newRow("vendor first") << QList<int>{-11} << -25 << -21 << -21;
    // The single ID is free, yet the result is 0: a range of one value is a fixed list to which no
    // class can be added.
    QTest::newRow("single list adds none") << QList<int>{} << -2 << -2 << 0;
}

void TstAdminRules::nextClassID()
{
    QFETCH(QList<int>, used);
    QFETCH(int, rangeStart);
    QFETCH(int, rangeEnd);
    QFETCH(int, expected);
    TClassifications c;
    // The numbering looks at the IDs alone, so one name does for every row.
    for (int id : used)
        c.memTblClasses << TClassRow{id, QStringLiteral("x")};
    QCOMPARE(NextClassID(c, rangeStart, rangeEnd), expected);
}

void TstAdminRules::nextSubIDReusesTheGap()
{
    TClassifications c;
    QCOMPARE(NextSubID(c, -2), 1);
    StoreSubClassRow(c, {-2, 1, "A", false, 0});
    StoreSubClassRow(c, {-2, 2, "B", false, 0});
    // This row belongs to class -1. If it were counted for class -2 the next number would be 4 and
    // not 3.
    StoreSubClassRow(c, {-1, 3, "Other class", false, 0});
    QCOMPARE(NextSubID(c, -2), 3);
    RemoveSubClassRow(c, -2, 1);
    // The lowest free number is taken, not the highest plus one: 2 is still in use, but 1 is free
    // again.
    QCOMPARE(NextSubID(c, -2), 1);
    StoreClassRow(c, 4, "Garden");
    // Storing an ID that is already there replaces its row, so the list stays at one entry and
    // takes the new name.
    StoreClassRow(c, 4, "Gardens");
    QCOMPARE(c.memTblClasses.size(), 1);
    QCOMPARE(c.memTblClasses.first().ClassName, QStringLiteral("Gardens"));
}

// Names, for each class, the tables and the column in which a deleted value must be cleared.
// toNull separates the numbered class columns, which become null, from the others, which become 0.
void TstAdminRules::deleteValueClearsEveryColumn_data()
{
    QTest::addColumn<int>("classID");
    QTest::addColumn<QStringList>("tables");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("toNull");
    QTest::newRow("property class 3") << 3 << QStringList{"Houses"} << "ClassVal03" << true;
    // The column number is the distance below -10, so -13 belongs to ProspVal03.
    QTest::newRow("applicant class -13") << -13 << QStringList{"Prospects"} << "ProspVal03" << true;
    // Vendor classes count from -20, so -25 gives VendVal05. The column is in Houses, not in
    // Vendors.
    QTest::newRow("vendor class -25") << -25 << QStringList{"Houses"} << "VendVal05" << true;
    QTest::newRow("sale status") << -1 << QStringList{"Prospects"} << "OwnStatusInt" << false;
    QTest::newRow("sources") << -2 << QStringList{"Clients"} << "SourceInt" << false;
    QTest::newRow("FS outcome") << -27 << QStringList{"Prospects", "Vendors"} << "FSOutcome" << false;
    QTest::newRow("contact reasons") << -29 << QStringList{"CSHNotes", "CSVNotes", "CSPNotes", "OfferNotes"}
                                     << "ContactReason" << false;
    QTest::newRow("central notes whom") << -31 << QStringList{"CSHNotes"} << "ContactWhom" << false;
}

// Stores two rows in every table, one using the deleted value 7 and one using 8, so clearing too
// little and clearing too much both fail.
void TstAdminRules::deleteValueClearsEveryColumn()
{
    QFETCH(int, classID);
    QFETCH(QStringList, tables);
    QFETCH(QString, column);
    QFETCH(bool, toNull);
    const QString value7 = InsertRow(db(), "SubClasses", {{"ClassID", classID}, {"SubID", 7}, {"SubName", "Gone"}});
    InsertRow(db(), "SubClasses", {{"ClassID", classID}, {"SubID", 8}, {"SubName", "Kept"}});
    QStringList rows7, rows8;
    for (const QString& t : tables) {
        rows7 << InsertRow(db(), t, {{column, 7}});
        rows8 << InsertRow(db(), t, {{column, 8}});
    }
    // Requirements in ProspectsSC exist here for the property class alone. The count of 0 at the
    // end shows that they go together with the value.
    if (classID == 3)
        InsertRow(db(), "ProspectsSC", {{"ClassID", 3}, {"SubID", 7}});

    DeleteClassValue(db(), classID, 7, value7);

    for (int i = 0; i < tables.size(); ++i) {
        const QString read = QStringLiteral("SELECT %1 FROM %2 WHERE \"GUID\" = ?").arg(column, tables[i]);
        const QVariant cleared = value(db(), read, {rows7[i]});
        // toInt() turns a null into 0 as well, so a column that must be null has to be tested with
        // isNull.
        if (toNull)
            QVERIFY2(cleared.isNull(), qPrintable(tables[i]));
        else
            QCOMPARE(cleared.toInt(), 0);
        QCOMPARE(value(db(), read, {rows8[i]}).toInt(), 8);
    }
    // The remaining row is SubID 8, so the value's own row was deleted and its neighbour kept.
    QCOMPARE(value(db(), "SELECT COUNT(*) FROM SubClasses WHERE ClassID = ?", {classID}).toInt(), 1);
    QCOMPARE(value(db(), "SELECT COUNT(*) FROM ProspectsSC").toInt(), 0);
}

// The deletion runs as one unit: when a late statement fails, the columns already cleared and the
// value's own row must come back.
void TstAdminRules::deleteValueFailingHalfWayChangesNothing()
{
    // Class -29 is used because its clean-up covers four tables, which leaves earlier statements
    // to be undone.
    const QString reason = InsertRow(db(), "SubClasses", {{"ClassID", -29}, {"SubID", 2}, {"SubName", "Call"}});
    const QString note = InsertRow(db(), "CSHNotes", {{"ContactReason", 2}});
    // The last table of the clean-up is missing: its statement fails after the others ran.
    sql::exec(db(), "ALTER TABLE OfferNotes RENAME TO OfferNotesAway");
    bool failed = false;
    try {
        DeleteClassValue(db(), -29, 2, reason);
    } catch (const DbError&) {
        failed = true;
    }
    // Renamed back before the first check, since a failing QVERIFY leaves the function at once and
    // later cases would miss the table.
    sql::exec(db(), "ALTER TABLE OfferNotesAway RENAME TO OfferNotes");
    QVERIFY(failed);
    // CSHNotes comes before the missing table, so its reason had been cleared and reads 2 again
    // only if that change was undone.
    QCOMPARE(value(db(), "SELECT ContactReason FROM CSHNotes WHERE \"GUID\" = ?", {note}).toInt(), 2);
    QCOMPARE(value(db(), "SELECT COUNT(*) FROM SubClasses WHERE \"GUID\" = ?", {reason}).toInt(), 1);
}

void TstAdminRules::deleteClassClearsItsColumnsAndRequirements()
{
    const QString cls = InsertRow(db(), "NewClasses", {{"ClassID", 2}, {"ClassName", "Garden"}});
    InsertRow(db(), "NewClasses", {{"ClassID", 3}, {"ClassName", "Parking"}});
    InsertRow(db(), "SubClasses", {{"ClassID", 2}, {"SubID", 1}});
    // One house carries a value of both classes, which shows that deleting class 2 clears its
    // column and leaves the neighbouring one alone.
    const QString house = InsertRow(db(), "Houses", {{"ClassVal02", 1}, {"ClassVal03", 4}});
    InsertRow(db(), "ProspectsSC", {{"ClassID", 2}, {"SubID", 1}});
    InsertRow(db(), "ProspectsSC", {{"ClassID", 3}, {"SubID", 4}});
    DeleteClass(db(), 2, cls);
    QVERIFY(value(db(), "SELECT ClassVal02 FROM Houses WHERE \"GUID\" = ?", {house}).isNull());
    QCOMPARE(value(db(), "SELECT ClassVal03 FROM Houses WHERE \"GUID\" = ?", {house}).toInt(), 4);
    // The row left is the requirement for class 3.
    QCOMPARE(value(db(), "SELECT COUNT(*) FROM ProspectsSC").toInt(), 1);
    QCOMPARE(value(db(), "SELECT COUNT(*) FROM SubClasses").toInt(), 0);
    QCOMPARE(value(db(), "SELECT COUNT(*) FROM NewClasses").toInt(), 1);
    // Lettings chasing and marketing expenses touch no other table.
    QVERIFY(ClassValueColumns(-4).isEmpty());
    QVERIFY(ClassValueColumns(-5).isEmpty());
}

// An empty message means the row is accepted. The checks run against one stored user, ajones with
// the initials AJ.
void TstAdminRules::userRow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initials");
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<bool>("self");
    QTest::addColumn<QString>("message");
    QTest::newRow("fine") << "bsmith" << "BS" << "Bob Smith" << false << "";
    // The same name and initials pass when the row being checked is that user's own, so saving a
    // user unchanged is not refused.
    QTest::newRow("own name kept") << "ajones" << "AJ" << "Ann Jones" << true << "";
    // Reserved names are compared without regard to case or surrounding blanks.
    QTest::newRow("admin reserved") << " aDmIn " << "XX" << "X" << false << MsgUserReserved;
    QTest::newRow("administrator reserved") << "Administrator" << "XX" << "X" << false << MsgUserReserved;
    QTest::newRow("$$admin reserved") << "$$admin" << "XX" << "X" << false << MsgUserReserved;
    QTest::newRow("name taken") << "AJONES" << "XX" << "X" << false << MsgUserNameUnique;
    QTest::newRow("initials taken") << "other" << "aj" << "X" << false << MsgInitialsUnique;
    QTest::newRow("no initials") << "other" << "" << "X" << false << MsgUserMandatory;
    // Blanks count as no name at all, so the mandatory message comes and not a complaint about the
    // name.
    QTest::newRow("blank name") << "   " << "Q" << "X" << false << MsgUserMandatory;
    QTest::newRow("200 characters") << QString(200, QLatin1Char('n')) << "Q" << "X" << false
                                    << "Username can be at most 20 characters long!";
}

void TstAdminRules::userRow()
{
    QFETCH(QString, name);
    QFETCH(QString, initials);
    QFETCH(QString, fullName);
    QFETCH(bool, self);
    QFETCH(QString, message);
    const QString ann = test::AddUser(db(), "ajones", "HOL", "", {{"Initials", "AJ"}, {"FullName", "Ann Jones"}});
    // The fixed GUID is not Ann's, so the row counts as another user and her name and initials are
    // taken.
    QCOMPARE(CheckUserRow(db(), self ? ann : QStringLiteral("{00000000-0000-0000-0000-000000000001}"), name, initials,
                          fullName),
             message);
}

// Lists where a user is still in use, as text for the message shown when a deletion is refused.
// The list is capped, so it is not a full count of the references.
void TstAdminRules::userReferencesAtMostFive()
{
    const QString user = test::AddUser(db(), "neg", "HOL", "");
    QVERIFY(UserReferences(db(), user).isEmpty());
    InsertRow(db(), "Houses", {{"NegotiatorGUID", user}, {"AddressStringLower", "1 high street"}});
    // An archived property does not hold a user back, so this one must not appear in the list.
    InsertRow(db(), "Houses", {{"ValuersResourceID", user}, {"AddressStringLower", "archived"}, {"Archived", true}});
    QCOMPARE(UserReferences(db(), user), QStringList{"Property (Negotiator): 1 high street"});
    const QString client = InsertRow(db(), "Clients", {{"NameAndAddressString", "Brown, 2 Low Road"}});
    // Six applicants and the property make seven references, two more than the five that may be
    // listed.
    for (int i = 0; i < 6; ++i)
        InsertRow(db(), "Prospects", {{"NegotiatorGUID", user}, {"ClientGUID", client}});
    const QStringList refs = UserReferences(db(), user);
    QCOMPARE(refs.size(), 5);
    QVERIFY(refs.contains("Applicant (Negotiator): Brown, 2 Low Road"));
    QVERIFY(UserInUseText(refs).startsWith(MsgUserInUse + "\n"));
}

void TstAdminRules::deleteUserTakesTargets()
{
    const QString user = test::AddUser(db(), "gone", "HOL", "");
    const QString other = test::AddUser(db(), "stays", "HOL", "");
    InsertRow(db(), "UsersTargets", {{"UserGUID", user}, {"TargetType", 1}});
    InsertRow(db(), "UsersTargets", {{"UserGUID", other}, {"TargetType", 1}});
    DeleteUser(db(), user);
    QCOMPARE(value(db(), "SELECT COUNT(*) FROM Users").toInt(), 1);
    QCOMPARE(value(db(), "SELECT COUNT(*) FROM UsersTargets WHERE UserGUID = ?", {other}).toInt(), 1);
    // Together with the line above this shows that the one row left is the other user's.
    QCOMPARE(value(db(), "SELECT COUNT(*) FROM UsersTargets").toInt(), 1);
}

void TstAdminRules::passwordSetAndReset()
{
    const QString user = test::AddUser(db(), "pw", "HOL", "");
    // Stored as an Argon2id string that carries its own salt and parameters, so VerifyPassword
    // needs nothing but that string and the typed words.
    SetUserPassword(db(), user, "s3cret words");
    const QString stored = value(db(), "SELECT Password FROM Users WHERE \"GUID\" = ?", {user}).toString();
    QVERIFY(stored.startsWith("$argon2id$"));
    QVERIFY(VerifyPassword("s3cret words", stored));
    // An empty password is refused with an exception, and the next line shows that the stored hash
    // was not touched. Clearing a password is left to ResetUserPassword.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SetUserPassword(db(), user, QString()));
    QCOMPARE(value(db(), "SELECT Password FROM Users WHERE \"GUID\" = ?", {user}).toString(), stored);
    // Leaves the column empty instead of storing a hash of an empty text.
    ResetUserPassword(db(), user);
    QVERIFY(value(db(), "SELECT Password FROM Users WHERE \"GUID\" = ?", {user}).toString().isEmpty());
}

void TstAdminRules::cloneKeepsOnlyTheDomain()
{
    // Holds just the fields compared below, since the rule reads its source row from a data set
    // and not from the database.
    TMemTable users;
    users.AddField("GUID", ftString, 38);
    users.AddField("UserEmail", ftString, 100);
    users.AddField("Valuer", ftBoolean);
    users.AddField("WorkStart", ftTime);
    users.Open();
    users.Append();
    users.FieldByName("UserEmail").SetAsString("a.smith@agency.example");
    users.FieldByName("Valuer").SetAsBoolean(true);
    users.FieldByName("WorkStart").SetAsTime(QTime(8, 30));
    users.Post();
    const QVariantMap v = CloneUserValues(users);
    QCOMPARE(v.value("UserEmail").toString(), QStringLiteral("@agency.example"));
    QCOMPARE(v.value("Valuer").toBool(), true);
    QCOMPARE(v.value("WorkStart").toTime(), QTime(8, 30));
    // The source table has no such field, so the rule sets this value itself.
    QVERIFY(v.value("UseForLogin").toBool());
    // The source GUID was never filled in, so the copy has to bring a GUID of its own to differ
    // from it.
    QVERIFY(v.value("GUID").toString() != users.FieldByName("GUID").AsString());
}

void TstAdminRules::defaultTargetsOnce()
{
    const QString user = test::AddUser(db(), "targets", "HOL", "");
    QCOMPARE(AddDefaultTargets(db(), user, {1, 5, 9}), 3);
    // The result counts the rows added. The second call finds all three types present and returns
    // 0, so it can be repeated without doubling targets.
    QCOMPARE(AddDefaultTargets(db(), user, {1, 5, 9}), 0);
    QCOMPARE(value(db(), "SELECT COUNT(*) FROM UsersTargets WHERE UserGUID = ? AND Target = 0 AND FromDate = ?",
                   {user, QDate(2001, 1, 1)})
                 .toInt(),
             3);
}

void TstAdminRules::branchRow_data()
{
    QTest::addColumn<QString>("mnem");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("fine") << "KIN" << "Kingsbridge" << "";
    QTest::newRow("lower case fine") << "kin" << "Kingsbridge" << "";
    QTest::newRow("two letters") << "KI" << "Kingsbridge" << MsgBranchInvalid;
    QTest::newRow("four letters") << "KING" << "Kingsbridge" << MsgBranchInvalid;
    QTest::newRow("digit") << "K1N" << "Kingsbridge" << MsgBranchInvalid;
    // Í is a letter in Unicode, but a mnemonic takes plain A to Z only.
    QTest::newRow("accented letter") << "KÍN" << "Kingsbridge" << MsgBranchInvalid;
    QTest::newRow("short name") << "KIN" << "Ki" << MsgBranchInvalid;
    // Both entries are otherwise fine, and the leading apostrophe has a message of its own.
    QTest::newRow("apostrophe first") << "KIN" << "'Kingsbridge" << MsgBranchNameStart;
}

void TstAdminRules::branchRow()
{
    QFETCH(QString, mnem);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QCOMPARE(CheckBranchRow(mnem, name), message);
}

// Texts stand for what a user types and numbers for what is already stored; the rule has to accept
// both kinds.
void TstAdminRules::percentages_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("fine");
    QTest::newRow("typed 1.5") << QVariant("1.5") << true;
    QTest::newRow("typed with %") << QVariant("17.5%") << true;
    // An empty entry passes, so a percentage may be left out.
    QTest::newRow("empty") << QVariant("") << true;
    QTest::newRow("stored 20") << QVariant(20.0) << true;
    QTest::newRow("minus five") << QVariant("-5") << false;
    QTest::newRow("abc") << QVariant("abc") << false;
    QTest::newRow("over 100") << QVariant(100.5) << false;
}

void TstAdminRules::percentages()
{
    // Within this function the fetched variable hides the value() helper.
    QFETCH(QVariant, value);
    QFETCH(bool, fine);
    const QString message = CheckPercentage("Sole Commission", value);
    QCOMPARE(message.isEmpty(), fine);
    if (!fine)
        QCOMPARE(message, QStringLiteral("Sole Commission must be a percentage from 0 to 100!"));
}

// A band needs both its price and its commission, unlike the percentages above, where an empty
// entry is fine.
void TstAdminRules::commissionBand_data()
{
    QTest::addColumn<QVariant>("price");
    QTest::addColumn<QVariant>("commission");
    QTest::addColumn<bool>("fine");
    QTest::newRow("fine") << QVariant(250000) << QVariant(1.25) << true;
    QTest::newRow("no price") << QVariant() << QVariant(1.25) << false;
    // The price of 0 is filled in, so the missing commission is what the band is refused for.
    QTest::newRow("no commission") << QVariant(0) << QVariant() << false;
    QTest::newRow("minus five") << QVariant(0) << QVariant(-5.0) << false;
    QTest::newRow("abc") << QVariant(0) << QVariant("abc") << false;
    QTest::newRow("negative price") << QVariant(-1) << QVariant(1.0) << false;
}

void TstAdminRules::commissionBand()
{
    QFETCH(QVariant, price);
    QFETCH(QVariant, commission);
    QFETCH(bool, fine);
    QCOMPARE(CheckCommissionBand(price, commission).isEmpty(), fine);
}

// A mnemonic counts as used once a stored reference begins with it. Houses and Prospects are tried
// in turn, each with a different mnemonic, so that both tables are shown to be searched.
void TstAdminRules::mnemonicFrozenByReferences()
{
    QVERIFY(!MnemonicInUse(db(), "KIN"));
    InsertRow(db(), "Houses", {{"HouseRef", "KIN0000012"}});
    QVERIFY(MnemonicInUse(db(), "KIN"));
    // The stored reference starts with KIN, so HOL is still free until the prospect is added.
    QVERIFY(!MnemonicInUse(db(), "HOL"));
    InsertRow(db(), "Prospects", {{"ProspRef", "HOL0000001"}});
    QVERIFY(MnemonicInUse(db(), "HOL"));
}

void TstAdminRules::oneThisBranch()
{
    const QString first = test::AddBranch(db(), "Hollowmere", "HOL", true, {{"SyncID", 4}});
    const QString second = test::AddBranch(db(), "Kingsbridge", "KIN", true, {{"SyncID", 7}});
    // One more than the highest number in use: 4 and 7 give 8, and the gap between them is not
    // filled.
    QCOMPARE(NextSyncID(db()), 8);
    // Either match is enough. Here the mnemonic agrees apart from its case, and in the next line
    // the name alone does.
    QVERIFY(BranchExists(db(), "hol", "Elsewhere"));
    QVERIFY(BranchExists(db(), "XYZ", "Kingsbridge"));
    QVERIFY(!BranchExists(db(), "XYZ", "Elsewhere"));
    // Both branches were stored as this branch, so the call has to take the mark from the first as
    // well as leave it on the second.
    KeepOneThisBranch(db(), second);
    QCOMPARE(value(db(), "SELECT COUNT(*) FROM Branches WHERE ThisBranch = ?", {true}).toInt(), 1);
    QVERIFY(value(db(), "SELECT ThisBranch FROM Branches WHERE \"GUID\" = ?", {second}).toBool());
    QVERIFY(!value(db(), "SELECT ThisBranch FROM Branches WHERE \"GUID\" = ?", {first}).toBool());
}

// Runs with a QCoreApplication and no GUI, so a case added here must not create widgets.
QTEST_GUILESS_MAIN(TstAdminRules)
#include "tst_adminrules.moc"
