/*
 * Exercises the first-run set-up of an installation, from the rules for the company details,
 * through the dialogs that collect them, to the rows that hold the branch, company name and
 * administrator. The validation and address tests are table-driven and alter a complete record.
 * The dialog tests queue their steps on a ScriptedDialogRunner before the modal call that blocks,
 * then check what the runner saw. The database tests build the schema afresh, write through a
 * db::Unit or FirstRunSetup, and read the result back with plain SQL.
 */
#include "DataModule.h"
#include "DialogRunner.h"
#include "HWMisc.h"
#include "LoginRules.h"
#include "MandatoryFrm.h"
#include "OffscreenScreen.h"
#include "PasswordHash.h"
#include "PickLists.h"
#include "SetBranchMnemFrm.h"
#include "ShellFixture.h"
#include "Sql.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QScreen>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace hlm;

namespace {

// The baseline has to pass validation as it stands, since tests spoil one field and expect the
// matching message. FaxNo, Line1, Line2 and County stay empty, which also shows that they are
// optional.
TCompanyInfo complete()
{
    TCompanyInfo i;
    i.CompanyName = QStringLiteral("Hollowmere Homes");
    i.BranchName = QStringLiteral("Hollowmere");
    i.TelNo = QStringLiteral("01632 960000");
    i.Email = QStringLiteral("office@example.com");
    i.HouseNameNo = QStringLiteral("12");
    i.Street = QStringLiteral("High Street");
    i.Town = QStringLiteral("Hollowmere");
    i.Postcode = QStringLiteral("HM1 1AA");
    i.Country = QStringLiteral("UK");
    return i;
}

// Copies empty values too, so text from an earlier fill, and the country the form was opened with,
// are overwritten. The administrator password boxes are left alone and must be set separately.
void fill(TMandatoryForm& f, const TCompanyInfo& i)
{
    f.edCompanyName->setText(i.CompanyName);
    f.edBranchName->setText(i.BranchName);
    f.edTelNo->setText(i.TelNo);
    f.edFaxNo->setText(i.FaxNo);
    f.edEmail->setText(i.Email);
    f.edHouseNameNo->setText(i.HouseNameNo);
    f.edStreet->setText(i.Street);
    f.edLine1->setText(i.Line1);
    f.edLine2->setText(i.Line2);
    f.edTown->setText(i.Town);
    f.edCounty->setText(i.County);
    f.edPostcode->setText(i.Postcode);
    f.edCountry->setText(i.Country);
}

} // namespace

// Qt Test runs the private slots as tests and feeds each one from the slot of the same name ending
// in _data, if there is one. Helpers therefore belong in the plain private section, where they are
// not run. Q_OBJECT in a .cpp needs the .moc include at the end.
class TestMandatoryFrm : public QObject {
    Q_OBJECT

private slots:
    void validation_data()
    {
        // An empty field name leaves the complete record unchanged, and an empty message means
        // that the record is accepted.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        const QString branch = QStringLiteral("Please enter your branch name");
        const QString letters = QStringLiteral("The first three letters of the branch name must be alphabetic");
        const QString address = QStringLiteral("Please enter your address");
        QTest::newRow("complete") << "" << "" << "";
        QTest::newRow("no company") << "CompanyName" << "" << "Please enter your company name";
        QTest::newRow("blank company") << "CompanyName" << "   " << "Please enter your company name";
        QTest::newRow("short branch") << "BranchName" << "Ab" << branch;
        // The length is taken after trimming: six characters here, but only the two of "Ab" count,
        // so the row gets the message for a missing name.
        QTest::newRow("short after trim") << "BranchName" << "  Ab  " << branch;
        QTest::newRow("blank third") << "BranchName" << "Ab Cross" << letters;
        // The letter check looks at the untrimmed text. Trimmed, "Abbey" would pass, but the
        // leading blank stands as the first of the three characters and is refused.
        QTest::newRow("leading blank") << "BranchName" << " Abbey" << letters;
        QTest::newRow("digit") << "BranchName" << "1st Avenue" << letters;
        QTest::newRow("quote") << "BranchName" << "O'Neill" << letters;
        // A letter outside A to Z is refused as well. fromUtf8 is needed because the accented
        // letter takes two bytes in the source.
        QTest::newRow("accented") << "BranchName" << QString::fromUtf8("Éton") << letters;
        // A lone blank counts as no entry, as in the row for the blank company.
        QTest::newRow("no house") << "HouseNameNo" << " " << address;
        QTest::newRow("no street") << "Street" << "" << address;
        QTest::newRow("no town") << "Town" << "" << address;
        QTest::newRow("no postcode") << "Postcode" << "" << address;
        QTest::newRow("no phone") << "TelNo" << "" << "Please enter your telephone number";
        QTest::newRow("no email") << "Email" << "" << "Please enter your email address";
        QTest::newRow("lower-case postcode") << "Postcode" << "hm1 1aa" << "";
        QTest::newRow("quotes in company") << "CompanyName" << "O'Brien \"Best\" Homes" << "";
    }
    void validation()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        TCompanyInfo i = complete();
        // The names must match the data rows exactly. A misspelt one matches no line here, leaves
        // the record complete, and would go unnoticed in a row that expects no message.
        if (field == QLatin1String("CompanyName")) i.CompanyName = value;
        if (field == QLatin1String("BranchName")) i.BranchName = value;
        if (field == QLatin1String("HouseNameNo")) i.HouseNameNo = value;
        if (field == QLatin1String("Street")) i.Street = value;
        if (field == QLatin1String("Town")) i.Town = value;
        if (field == QLatin1String("Postcode")) i.Postcode = value;
        if (field == QLatin1String("TelNo")) i.TelNo = value;
        if (field == QLatin1String("Email")) i.Email = value;
        QCOMPARE(ValidateCompanyInfo(i), message);
    }

    void branchAddress_data()
    {
        QTest::addColumn<QString>("houseNo");
        QTest::addColumn<QString>("county");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("expected");
        // The part common to all rows. Every line of the block, the last one included, ends in CR
        // LF.
        const QString rest = QStringLiteral("High Street\r\nHollowmere\r\n");
        // A house number shares the line with the street, giving "12 High Street", while a name
        // such as "Rose Cottage" gets a line of its own. The home country is left out in any of
        // the spellings tried here.
        QTest::newRow("number") << "12" << "" << "UK" << "12 " + rest + "HM1 1AA\r\n";
        QTest::newRow("name") << "Rose Cottage" << "" << "uk" << "Rose Cottage\r\n" + rest + "HM1 1AA\r\n";
        // Starting with a digit is not enough: "0A" is set on its own line like a name. An empty
        // country adds no line either.
        QTest::newRow("leading 0") << "0A" << "" << "" << "0A\r\n" + rest + "HM1 1AA\r\n";
        QTest::newRow("county, United Kingdom")
            << "9" << "Wessex" << "united kingdom" << "9 " + rest + "Wessex\r\nHM1 1AA\r\n";
        // A foreign country comes last, after the postcode; a county, as in the row above, goes
        // between town and postcode.
        QTest::newRow("abroad") << "3" << "" << "France" << "3 " + rest + "HM1 1AA\r\nFrance\r\n";
    }
    void branchAddress()
    {
        QFETCH(QString, houseNo);
        QFETCH(QString, county);
        QFETCH(QString, country);
        TCompanyInfo i = complete();
        i.HouseNameNo = houseNo;
        i.County = county;
        i.Country = country;
        QTEST(BuildBranchAddress(i), "expected");
        QCOMPARE(BranchMnemFromName(QStringLiteral("Hollowmere")), QStringLiteral("HOL"));
    }

    // Continue and the close box both validate; the dialog stays until complete.
    void dialogStaysOpenUntilComplete()
    {
        // The steps are queued in the order the dialogs open: first the form, then the two message
        // boxes that its own step brings up. The casts to the form type are unchecked and rely on
        // this order.
        ScriptedDialogRunner runner;
        bool stayedOpen = false;
        runner.expect([&](QDialog& d) {
            auto& f = static_cast<TMandatoryForm&>(d);
            QCOMPARE(f.edCountry->text(), QStringLiteral("UK"));
            // click() returns after the message box has been answered, so isVisible() then tells
            // whether the form survived the refusal.
            f.btnContinue->click(); // nothing filled in
            stayedOpen = f.isVisible();
            TCompanyInfo i = complete();
            // With just the telephone number missing, the second refusal must name that field,
            // which shows that closing runs the same checks as Continue.
            i.TelNo.clear();
            fill(f, i);
            f.close();
            stayedOpen = stayedOpen && f.isVisible();
            f.edTelNo->setText(QStringLiteral("01632 960000"));
            f.close(); // the close box counts as Continue
        });
        runner.click(QStringLiteral("OK"));
        runner.click(QStringLiteral("OK"));
        TMandatoryForm form(nullptr, QStringLiteral("UK"));
        // An ordinary QDialog reports Rejected when it is closed; here a close with complete
        // details has to count as Accepted.
        QCOMPARE(RunModal(form), int(QDialog::Accepted));
        QVERIFY(stayedOpen);
        QCOMPARE(runner.faults(), 0);
        // The form is recorded after the boxes opened from its step, so the messages are entries 0
        // and 1 and the form is the last of the three.
        QCOMPARE(runner.seen().size(), 3);
        QVERIFY(runner.seen().at(0).text.contains(QStringLiteral("Please enter your company name")));
        QVERIFY(runner.seen().at(1).text.contains(QStringLiteral("Please enter your telephone number")));
    }

    // The dialog stands in the middle of the main window, or of the screen
    // while there is no main window to be seen.
    void dialogIsCentred_data()
    {
        QTest::addColumn<bool>("overMainWindow");
        QTest::newRow("over the main window") << true;
        QTest::newRow("on the screen") << false;
    }

    void dialogIsCentred()
    {
        QFETCH(bool, overMainWindow);
        QMainWindow main;
        main.setGeometry(100, 150, 1000, 700);
        if (overMainWindow)
            main.show();
        // The frame is read after show(), so that it includes any window decoration. In the other
        // case the main window stays hidden and is not passed as parent, which leaves the screen
        // as the reference.
        QRect expected = overMainWindow ? main.frameGeometry() : QGuiApplication::primaryScreen()->availableGeometry();
        QRect shown;
        ScriptedDialogRunner runner;
        runner.expect([&](QDialog& d) {
            // The position has to be taken while the dialog is open; the form is then completed so
            // that the modal loop can end.
            shown = d.frameGeometry();
            fill(static_cast<TMandatoryForm&>(d), complete());
            static_cast<TMandatoryForm&>(d).btnContinue->click();
        });
        TMandatoryForm form(overMainWindow ? &main : nullptr, QStringLiteral("UK"));
        RunModal(form);
        QCOMPARE(runner.faults(), 0);
        QVERIFY(expected.contains(shown));
        // QRect::center() works in whole pixels: a span from 100 to 1099 gives 599, not 599.5.
        // Each axis may thus differ by one, two in total.
        QVERIFY2((shown.center() - expected.center()).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2 vs %3,%4")
                                .arg(shown.center().x()).arg(shown.center().y())
                                .arg(expected.center().x()).arg(expected.center().y())));
    }

    void roamingBranchNeedsChoice()
    {
        TPickList branches(QStringLiteral("BranchMnemCombo"));
        branches.Add(QStringLiteral("Hollowmere"), QStringLiteral("HOL"));
        branches.Add(QStringLiteral("Marsh End"), QStringLiteral("MAR"));
        ScriptedDialogRunner runner;
        runner.expect([](QDialog& d) {
            auto& f = static_cast<TSetBranchMnemForm&>(d);
            // Neither Continue without a choice nor reject(), which the Escape key calls, may
            // close the form, because the caller needs a branch to go on with.
            f.btnContinue->click();
            QVERIFY(f.isVisible());
            f.reject();
            QVERIFY(f.isVisible());
            f.cbFloatingBranch->setCurrentIndex(1);
            f.btnContinue->click();
        });
        QCOMPARE(AskRoamingBranch(nullptr, branches), QStringLiteral("MAR"));
        QCOMPARE(runner.faults(), 0);
    }

    // Quotes and a lower-case postcode go in as typed; an unnamed row is reused.
    void saveFirstBranch()
    {
        HLM_REQUIRE_TESTDB(tdb);
        TDBWithSession s;
        test::CreateFullDatabase(s.db());
        QSqlDatabase& db = s.db();
        // The row has no branch name. Its SyncID of 7 is a marker: finding it again beside the new
        // name proves that the row was updated in place, not replaced.
        const QString unnamed = test::InsertRow(db, QStringLiteral("Branches"), {{QStringLiteral("SyncID"), 7}});
        TCompanyInfo i = complete();
        // The quotes would break SQL put together from raw text. They come after the first three
        // letters, so the mnemonic is still KIN.
        i.BranchName = QStringLiteral("Kings' \"Road\"");
        // Outer blanks are trimmed but the case is kept, so "hm1 1aa" is stored; a line of blanks
        // alone is stored as empty.
        i.Postcode = QStringLiteral(" hm1 1aa ");
        i.Line1 = QStringLiteral("  ");
        // A branch row without a name does not count as set up.
        QVERIFY(NeedsFirstRunSetup(db));
        {
            db::Unit unit(db);
            QCOMPARE(SaveFirstBranch(unit, i, QStringLiteral("52.5"), QStringLiteral("-1.9")), QStringLiteral("KIN"));
            // Asked before the commit, on the connection that made the change, so it sees the
            // pending row.
            QVERIFY(!NeedsFirstRunSetup(db));
            SaveCompanyName(unit, QStringLiteral("O'Brien \"Best\" Homes"));
            unit.commit();
        }

        QSqlQuery q = sql::exec(db, QStringLiteral("SELECT \"GUID\", BranchName, Mnem, ThisBranch, Address_PostCode, "
                                                   "Address_Line1, Latitude, Longtitude, SyncID FROM Branches"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), unnamed);
        QCOMPARE(q.value(1).toString(), i.BranchName);
        QCOMPARE(q.value(2).toString(), QStringLiteral("KIN"));
        QVERIFY(q.value(3).toBool());
        QCOMPARE(q.value(4).toString(), QStringLiteral("hm1 1aa"));
        QCOMPARE(q.value(5).toString(), QString());
        QCOMPARE(q.value(6).toDouble(), 52.5);
        QCOMPARE(q.value(7).toDouble(), -1.9);
        QCOMPARE(q.value(8).toInt(), 7);
        QVERIFY(!q.next());
        QCOMPARE(sql::scalar(db, QStringLiteral("SELECT CompanyName FROM Admin WHERE Options = 'OPTIONS'")).toString(),
                 QStringLiteral("O'Brien \"Best\" Homes"));
    }

    // A new row is this branch, receives no properties; "0" coordinates are not stored.
    void newBranchRow()
    {
        HLM_REQUIRE_TESTDB(tdb);
        TDBWithSession s;
        test::CreateFullDatabase(s.db());
        {
            db::Unit unit(s.db());
            SaveFirstBranch(unit, complete(), QStringLiteral("0"), QStringLiteral("0"));
            unit.commit();
        }
        QSqlQuery q = sql::exec(s.db(), QStringLiteral("SELECT ThisBranch, ReceiveProps, Latitude, BranchAddress, "
                                                       "BranchTel, BranchEmail FROM Branches"));
        QVERIFY(q.next());
        QVERIFY(q.value(0).toBool());
        QVERIFY(!q.value(1).toBool());
        QCOMPARE(q.value(2).toDouble(), 0.0);
        QCOMPARE(q.value(3).toString(), QStringLiteral("12 High Street\r\nHollowmere\r\nHM1 1AA\r\n"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("01632 960000"));
        QCOMPARE(q.value(5).toString(), QStringLiteral("office@example.com"));
        QVERIFY(!q.next());
    }

    // The branch, the counters and the company name are one transaction: a write
    // refused after the branch row leaves the installation as it was, and the
    // start-up step says why and carries on.
    // With nobody to log in, the set-up also asks the administrator's password,
    // typed twice, and makes "Admin" with it in the same write.
    void firstRunMakesTheAdministrator()
    {
        HLM_REQUIRE_TESTDB(tdb);
        TDBWithSession s;
        QSqlDatabase& db = s.db();
        test::CreateFullDatabase(db);
        THWDataModule dm;
        ScriptedDialogRunner runner;
        runner.expect([](QDialog& d) {
            auto& f = static_cast<TMandatoryForm&>(d);
            fill(f, complete());
            QVERIFY(f.AsksAdministratorPassword());
            f.btnContinue->click(); // no password
            f.edAdminPassword->setText(QStringLiteral("s3cret one"));
            // The second entry has a zero in place of the letter "o", so the two differ in one
            // character.
            f.edAdminConfirm->setText(QStringLiteral("s3cret 0ne"));
            f.btnContinue->click();
            f.edAdminConfirm->setText(QStringLiteral("s3cret one"));
            f.btnContinue->click();
        });
        runner.click(QStringLiteral("OK"));
        runner.click(QStringLiteral("OK"));
        // Returns the GUID of the new user, which the query below looks up; an empty string means
        // that the set-up did not go through.
        const QString admin = FirstRunSetup(nullptr, dm, QStringLiteral("UK"));
        QCOMPARE(runner.faults(), 0);
        QCOMPARE(runner.seen().size(), 3);
        QVERIFY(runner.seen().at(0).text.contains(MsgPasswordEmpty));
        QVERIFY(runner.seen().at(1).text.contains(MsgPasswordsDiffer));
        QVERIFY(!admin.isEmpty());
        const QSqlRecord row =
            sql::firstRow(db, QStringLiteral("SELECT UserName, UserBranch, AdminAccessRights, Password FROM Users "
                                             "WHERE \"GUID\" = ?"),
                          {admin});
        QCOMPARE(row.value(0).toString(), QStringLiteral("Admin"));
        // The user belongs to the branch made in the same run: HOL comes from "Hollowmere".
        QCOMPARE(row.value(1).toString(), QStringLiteral("HOL"));
        QCOMPARE(row.value(2).toInt(), 2);
        // The column does not hold the typed text, so it is checked with VerifyPassword and not by
        // comparison.
        QVERIFY(VerifyPassword(QStringLiteral("s3cret one"), row.value(3).toString()));
        QCOMPARE(LoginUserCount(db), 1);
    }

    void firstRunIsAllOrNothing_data()
    {
        QTest::addColumn<QString>("refused"); // the table whose write the database refuses
        QTest::newRow("the counters") << "MaxRefs";
        QTest::newRow("the company name") << "Admin";
        QTest::newRow("the administrator") << "Users";
    }

    void firstRunIsAllOrNothing()
    {
        QFETCH(QString, refused);
        HLM_REQUIRE_TESTDB(tdb);
        TDBWithSession s;
        QSqlDatabase& db = s.db();
        test::CreateFullDatabase(db);
        // Puts everything the set-up writes to into one string, such as "0/1/5/0/" for no branch,
        // one counter row at 5, no users and no company name. COALESCE is needed because joining a
        // NULL makes the whole result NULL, and two such states would compare equal.
        const auto state = [&db] {
            return sql::scalar(db, QStringLiteral("SELECT (SELECT COUNT(*) FROM Branches) || '/' || "
                                                  "(SELECT COUNT(*) FROM MaxRefs) || '/' || "
                                                  "(SELECT COALESCE(MAX(RefNo), -1) FROM MaxRefs) || '/' || "
                                                  "(SELECT COUNT(*) FROM Users) || '/' || "
                                                  "COALESCE(CompanyName, '') FROM Admin WHERE Options = 'OPTIONS'"))
                .toString();
        };
        const QString before = state();
        // Installed after the schema is built and the snapshot taken, so that it affects just the
        // writes under test.
        refuseWrites(db, refused);

        {
            // The block ends the unit without a commit, which rolls back what was written before
            // the refusal. It must close before state() is read, as the same connection would
            // otherwise still be inside the failed transaction.
            db::Unit unit(db);
            QVERIFY_THROWS_EXCEPTION(DbError, SaveFirstRun(unit, complete(), QStringLiteral("52.5"),
                                                           QStringLiteral("-1.9")));
        }
        QCOMPARE(state(), before);
        QVERIFY(NeedsFirstRunSetup(db));

        // The same refusal again, now through the dialog: the error must end up in a message box,
        // not as an exception out of FirstRunSetup.
        THWDataModule dm;
        ScriptedDialogRunner runner;
        runner.expect([](QDialog& d) {
            auto& form = static_cast<TMandatoryForm&>(d);
            fill(form, complete());
            QVERIFY(form.AsksAdministratorPassword());
            form.edAdminPassword->setText(QStringLiteral("first one"));
            form.edAdminConfirm->setText(QStringLiteral("first one"));
            d.accept();
        });
        runner.click(QStringLiteral("OK"));
        QVERIFY(FirstRunSetup(nullptr, dm, QStringLiteral("UK")).isEmpty());
        QCOMPARE(runner.faults(), 0);
        // Here the form has closed before the write is tried, so it is entry 0 and the error
        // message entry 1, unlike the boxes opened from within the form.
        QCOMPARE(runner.seen().size(), 2);
        QVERIFY2(runner.seen().at(1).text.contains(QStringLiteral("refused for the test")),
                 qPrintable(runner.seen().at(1).text));
        QCOMPARE(state(), before);
        // The data module must not keep a reference to a branch that was rolled back.
        QVERIFY(dm.Branch.ThisBranchRef.isEmpty());
    }

private:
    // Every insert into and update of the table fails from now on.
    static void refuseWrites(QSqlDatabase& db, const QString& table)
    {
        // PostgreSQL triggers call a function, so that is created first. The names are fixed, so
        // one database can refuse one table at a time. Both engines raise the same text, which the
        // test looks for in the message box.
        if (Database::engine() == Engine::PostgreSQL) {
            sql::execBatch(db, {QStringLiteral("CREATE FUNCTION refuse_for_test() RETURNS trigger LANGUAGE plpgsql AS "
                                               "$$ BEGIN RAISE EXCEPTION 'refused for the test'; END $$"),
                                QStringLiteral("CREATE TRIGGER refuse_for_test BEFORE INSERT OR UPDATE ON %1 "
                                               "FOR EACH ROW EXECUTE FUNCTION refuse_for_test()")
                                    .arg(table)});
            return;
        }
        // An SQLite trigger handles a single event, hence one for each, named refuse_INSERT and
        // refuse_UPDATE. RAISE(ABORT) undoes just the failing statement and leaves the transaction
        // open, so undoing the earlier writes is left to the unit.
        for (const char* event : {"INSERT", "UPDATE"})
            sql::execBatch(db, {QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON %2 "
                                               "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END")
                                    .arg(QLatin1String(event), table)});
    }
};

int main(int argc, char** argv)
{
    // Has to come before QApplication, which sets up the screens as it is constructed. The
    // centring test places a window reaching to 1100 by 850.
    test::UseLargeOffscreenScreen();
    QApplication app(argc, argv);
    TestMandatoryFrm t;
    // Returns the number of failed tests, so the exit code is zero when all pass.
    return QTest::qExec(&t, argc, argv);
}

#include "tst_mandatoryfrm.moc"
