/*
 * Checks address entry from its plain functions up to the finished dialog: composing the address
 * text, judging postcodes, filling defaults, searching an imported data file and saving into a
 * dataset. A CSV fixture is imported once and put in use for the whole process, and the pick lists
 * are shared through settings(), so the tests rely on both staying as initTestCase left them.
 * Tests that raise a message script its answer before the step that raises it. The last test
 * switches the data file in use and has to switch it back.
 */
#include "AFDData.h"
#include "AddressDataFrm.h"
#include "AddressFrm.h"
#include "AddressImport.h"
#include "DialogRunner.h"
#include "FileChooser.h"
#include "HWMisc.h"
#include "MemTable.h"
#include "PickLists.h"

#include <QComboBox>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QLabel>
#include <QtTest>

using namespace hlm;

namespace {

TAddressParts parts(const QStringList& v)
{
    return {v.value(0), v.value(1), v.value(2), v.value(3), v.value(4), v.value(5), v.value(6), v.value(7)};
}

} // namespace

class TstAddressEntry : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void addressText_data();
    void addressText();
    void postcodeCheck_data();
    void postcodeCheck();
    void typing();
    void defaults();
    void kitAddress_data();
    void kitAddress();
    void search_data();
    void search();
    void formFindsByPostcode();
    void formSaveChecks_data();
    void formSaveChecks();
    void formCloseAsks_data();
    void formCloseAsks();
    void formWithoutKit();
    void kitErrorShown();
    void postcodeMoved();
    void searchFindingNothingKeepsTheTyping();
    void returnTakesTheHighlightedAddress();
    void addressDataWindowLoadsAFile();

private:
    TAddressFormSettings settings() const;
    // Holds the imported data file for the whole run. The folder is deleted with the test object,
    // so it is still there when cleanupTestCase runs.
    QTemporaryDir m_dir;
    TPickList m_towns{QStringLiteral("DefTownCombo"), TPickKind::TextList};
    TPickList m_counties{QStringLiteral("DefCountyCombo"), TPickKind::TextList};
    TPickList m_countries{QStringLiteral("DefCountryCombo"), TPickKind::TextList};
};

void TstAddressEntry::initTestCase()
{
    const QString data = AddressDataFilePath(m_dir.path());
    // The import has to come before the file is put in use, as it is what creates the data file
    // from the CSV.
    ImportAddressCsv(QStringLiteral(HLM_TEST_FIXTURES "/addresses/addresses.csv"), data);
    UseAddressDataFile(data);
    m_towns.Add(QStringLiteral("Kingsbridge"), QStringLiteral("Kingsbridge"));
    m_towns.Add(QStringLiteral("Salcombe"), QStringLiteral("Salcombe"));
    // Tag picks the default entry by position, counted from 0: 1 is Salcombe, which defaults() and
    // formSaveChecks() expect to see filled in. Adding a town before it would change both results.
    m_towns.Tag = 1;
    m_counties.Add(QStringLiteral("Devon"), QStringLiteral("Devon"));
    // 999 stands for no default entry. A county then stays empty, while the country still becomes
    // UK, because settings() gives that as LocaleCountry.
    m_counties.Tag = 999;
    m_countries.Tag = 999;
}

void TstAddressEntry::cleanupTestCase()
{
    UseAddressDataFile(QString());
}

// Gives each test its own copy of the settings to change, with the kit present and postcode
// checking on. The pick lists are not copied: all copies point to the members, so a test that
// altered a list would alter it for the tests after it.
TAddressFormSettings TstAddressEntry::settings() const
{
    TAddressFormSettings s;
    s.KitPresent = true;
    s.AFDCounty = 0;
    s.LocaleCountry = QStringLiteral("UK");
    s.ValidatePostcode = true;
    // The casts are needed because this method is const while the settings hold plain pointers.
    s.Towns = const_cast<TPickList*>(&m_towns);
    s.Counties = const_cast<TPickList*>(&m_counties);
    s.Countries = const_cast<TPickList*>(&m_countries);
    return s;
}

void TstAddressEntry::addressText_data()
{
    QTest::addColumn<QStringList>("address"); // house, street, line1, line2, town, county, postcode, country
    QTest::addColumn<QString>("text");
    // The home country is left out of the text, so "UK" adds no line here; France further down
    // does get one.
    QTest::newRow("number joins the street")
        << QStringList{"12", "High Street", "", "", "Kingsbridge", "Devon", "TQ7 1AA", "UK"}
        << "12 High Street\r\nKingsbridge\r\nDevon\r\nTQ7 1AA\r\n";
    QTest::newRow("house name on its own line")
        << QStringList{"Rose Cottage", "High Street", "", "", "Kingsbridge", "", "TQ7 1AA", "United Kingdom"}
        << "Rose Cottage\r\nHigh Street\r\nKingsbridge\r\nTQ7 1AA\r\n";
    // What follows the comma decides. "15" is a number and moves down to join High Street, whereas
    // "Quay House" in the next row is a name and stays on one line with its flat.
    QTest::newRow("flat, number") << QStringList{"Flat 2, 15", "High Street"} << "Flat 2\r\n15 High Street\r\n";
    QTest::newRow("flat, name") << QStringList{"Flat 2, Quay House", "Quay Road"}
                                << "Flat 2, Quay House\r\nQuay Road\r\n";
    QTest::newRow("number with letter") << QStringList{"12a", "Mill Lane"} << "12a Mill Lane\r\n";
    QTest::newRow("0 is a name") << QStringList{"0", "Mill Lane"} << "0\r\nMill Lane\r\n";
    // With no street to join, the number keeps a line to itself, and the empty parts between leave
    // no blank lines.
    QTest::newRow("number without street") << QStringList{"12", "", "", "Hope Cove"} << "12\r\nHope Cove\r\n";
    // The blanks must go before the number is judged: " 3 " still counts as 3 and joins the
    // street.
    QTest::newRow("every part, trimmed, abroad")
        << QStringList{" 3 ", " Rue Haute ", "Bat. B", "Centre", "Lyon", "Rhone", "69001", " France "}
        << "3 Rue Haute\r\nBat. B\r\nCentre\r\nLyon\r\nRhone\r\n69001\r\nFrance\r\n";
    QTest::newRow("uk in any case") << QStringList{"", "", "", "", "Leeds", "", "", "united kingdom"} << "Leeds\r\n";
    QTest::newRow("empty") << QStringList{} << "";
}

void TstAddressEntry::addressText()
{
    QFETCH(QStringList, address);
    QFETCH(QString, text);
    QCOMPARE(BuildAddressText(parts(address)), text);
}

void TstAddressEntry::postcodeCheck_data()
{
    QTest::addColumn<QString>("country");
    QTest::addColumn<bool>("validate");
    QTest::addColumn<QString>("postcode");
    QTest::addColumn<bool>("acceptable");
    // The country decides whether the postcode is judged at all. "UK" in any case follows the
    // setting, "United Kingdom" is judged even with the setting off, and France or no country
    // accepts any text even with it on.
    QTest::newRow("UK, setting off, any postcode") << "UK" << false << "NOT ONE" << true;
    QTest::newRow("UK, setting on") << "uk" << true << "NOT ONE" << false;
    QTest::newRow("UK, setting on, valid") << "UK" << true << "TQ7 1AA" << true;
    QTest::newRow("United Kingdom always") << "United Kingdom" << false << "NOT ONE" << false;
    QTest::newRow("United Kingdom, valid") << "UNITED KINGDOM" << false << "B1 1RY" << true;
    QTest::newRow("France never") << "France" << true << "75001" << true;
    QTest::newRow("no country") << "" << true << "x" << true;
}

void TstAddressEntry::postcodeCheck()
{
    QFETCH(QString, country);
    QFETCH(bool, validate);
    QFETCH(QString, postcode);
    QFETCH(bool, acceptable);
    TAddressParts p;
    p.Country = country;
    p.PostCode = postcode;
    QCOMPARE(AddressPostcodeAcceptable(p, validate), acceptable);
}

void TstAddressEntry::typing()
{
    // A letter after a blank or a full stop and blank starts a word, but the s after the
    // apostrophe in "mary's" does not and stays small. In the find text the é is left as typed
    // while the plain letters are raised.
    QCOMPARE(CapitaliseTypedAddress(QStringLiteral("rose cottage, st. mary's road")),
             QStringLiteral("Rose Cottage, St. Mary's Road"));
    QCOMPARE(UpperCaseFindText(QStringLiteral("tq7 1aé")), QStringLiteral("TQ7 1Aé"));
    TAddressForm form(nullptr, settings());
    // Keys are sent one at a time, so the edit has to correct the text as it grows, just as it
    // would for a user.
    QTest::keyClicks(form.edStreet, QStringLiteral("high street"));
    QCOMPARE(form.edStreet->text(), QStringLiteral("High Street"));
    QTest::keyClicks(form.edPostCode, QStringLiteral("tq7 1aa"));
    QCOMPARE(form.edPostCode->text(), QStringLiteral("TQ7 1AA"));
    QVERIFY(form.Changed);
}

void TstAddressEntry::defaults()
{
    TAddressFormSettings s = settings();
    // An empty address takes all its values from the settings. The second call shows that only
    // empty parts are filled: Leeds and France are kept although defaults exist for both.
    const TAddressParts filled = WithAddressDefaults({}, s);
    QCOMPARE(filled.Town, QStringLiteral("Salcombe"));
    QCOMPARE(filled.County, QString()); // 999: no default
    QCOMPARE(filled.Country, QStringLiteral("UK"));
    const TAddressParts kept = WithAddressDefaults(parts({"", "", "", "", "Leeds", "", "", "France"}), s);
    QCOMPARE(kept.Town, QStringLiteral("Leeds"));
    QCOMPARE(kept.Country, QStringLiteral("France"));
}

void TstAddressEntry::kitAddress_data()
{
    QTest::addColumn<QString>("postcode");
    QTest::addColumn<int>("afdCounty");
    QTest::addColumn<QStringList>("address");
    QTest::newRow("number taken from the street")
        << "TQ7 1AA" << 0 << QStringList{"12", "High Street", "kept", "", "Kingsbridge", "Devon", "TQ7 1AA", "UK"};
    // The same Durham postcode is fetched twice. With 2 the county has the same name as the town
    // and is emptied; with 3 it is "County Durham", which differs from the town and stays.
    QTest::newRow("county equal to town cleared")
        << "DH1 3RW" << 2 << QStringList{"3", "Castle Street", "kept", "", "Durham", "", "DH1 3RW", "UK"};
    QTest::newRow("traditional county")
        << "DH1 3RW" << 3
        << QStringList{"3", "Castle Street", "kept", "", "Durham", "County Durham", "DH1 3RW", "UK"};
    QTest::newRow("administrative county, locality")
        << "TQ7 3HJ" << 1 << QStringList{"1", "Mill Lane", "kept", "Hope Cove", "Salcombe", "Devon", "TQ7 3HJ", "UK"};
    // The street field holds no number, so the house part stays empty and nothing is split off
    // "Council House".
    QTest::newRow("street without number")
        << "B1 1RY" << 3
        << QStringList{"", "Council House", "kept", "Victoria Square", "Birmingham", "Warwickshire", "B1 1RY", "UK"};
}

void TstAddressEntry::kitAddress()
{
    QFETCH(QString, postcode);
    QFETCH(int, afdCounty);
    QFETCH(QStringList, address);
    AFDRecord r;
    // The lookup by postcode leaves the Key of the first address in r, and that key is what
    // FetchKitAddress needs to get the full address.
    r.setField("Lookup", postcode);
    QCOMPARE(AFDData(AFDLookupPostcode, r), 1);
    // Starts at 1 so that finding 0 afterwards proves the call has written to it.
    int error = 1;
    const TAddressParts got = FetchKitAddress(r.field("Key"), afdCounty, QStringLiteral("kept"), DefaultAFDCall(), &error);
    QCOMPARE(error, 0);
    QCOMPARE(got, parts(address));
    // A key that belongs to no address is reported through the error code; the returned address is
    // not looked at.
    FetchKitAddress(QStringLiteral("424242"), 0, {}, DefaultAFDCall(), &error);
    QCOMPARE(error, AFDInvalidRecord);
}

void TstAddressEntry::search_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QStringList>("address");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("error");
    QTest::newRow("known postcode") << 0 << "TQ7 1AA" << QStringList() << 2 << " Found 2" << "12 High Street, Kingsbridge"
                                    << 0;
    // The list stops at 1000 entries, and the status then names the limit instead of a number
    // found.
    QTest::newRow("past the limit") << 0 << "LS1 4AP" << QStringList() << 1000 << " Limited to 1000 results"
                                    << "1 Long Terrace, Leeds" << 0;
    // Finding nothing counts as an error: the code is -2, the status stays empty, and search()
    // checks that the code reads "No Results Found".
    QTest::newRow("unknown") << 0 << "ZZ9 9ZZ" << QStringList() << 0 << "" << "" << -2;
    QTest::newRow("part of a postcode") << 0 << "TQ7" << QStringList() << 4 << " Found 4"
                                        << "12 High Street, Kingsbridge" << 0;
    // Type 1 ignores the find text and searches by the address parts instead. Pieces of words in
    // any case are enough: "mill" finds Mill Lane and "sal" finds Salcombe.
    QTest::newRow("general") << 1 << "ignored" << QStringList{"", "mill", "", "", "sal"} << 1 << " Found 1"
                             << "1 Mill Lane, Hope Cove, Salcombe" << 0;
}

void TstAddressEntry::search()
{
    QFETCH(int, type);
    QFETCH(QString, find);
    QFETCH(QStringList, address);
    QFETCH(int, count);
    QFETCH(QString, status);
    QFETCH(QString, first);
    QFETCH(int, error);
    const TAddressSearchOutcome out = RunAddressSearch(TAddressSearchType(type), find, parts(address), DefaultAFDCall());
    QCOMPARE(out.Results.size(), count);
    QCOMPARE(out.Status, status);
    QCOMPARE(out.ErrorCode, error);
    if (error)
        QCOMPARE(AFDErrorText(out.ErrorCode), QStringLiteral("No Results Found"));
    if (count) {
        QCOMPARE(out.Results.first().Address, first);
        // IDs count from 1, so the last one equals the number of results: 1000 for the limited
        // search.
        QCOMPARE(out.Results.first().ID, 1);
        QCOMPARE(out.Results.last().ID, count);
    }
    // FieldSearch is set for a general search and also for "TQ7", since part of a postcode cannot
    // be looked up as a whole one.
    QCOMPARE(out.FieldSearch, type == 1 || find == QLatin1String("TQ7"));
}

void TstAddressEntry::formFindsByPostcode()
{
    TAddressForm form(nullptr, settings());
    // Filling the form from code is not an edit by the user, so Changed stays false until
    // something is typed or found.
    form.setAddress(parts({"old", "Old Road", "Keep?", "", "", "", "", "UK"}));
    QVERIFY(!form.Changed);
    // A valid postcode typed into the find box searches at once; one address fills the edits.
    QTest::keyClicks(form.edPostCodeFind, QStringLiteral("tq7 1ab"));
    QCOMPARE(form.edPostCodeFind->text(), QStringLiteral("TQ7 1AB"));
    QCOMPARE(form.resultCount(), 1);
    QCOMPARE(form.ResultMessage->text(), QStringLiteral(" Found 1"));
    QCOMPARE(form.address(), parts({"Flat 2, Quay House", "Quay Road", "", "", "Kingsbridge", "Devon", "TQ7 1AB", "UK"}));
    QVERIFY(form.Changed);
    QVERIFY(form.aSave->isEnabled());

    // Several: listed sorted by address, nothing chosen until a row is.
    form.edPostCodeFind->clear();
    QTest::keyClicks(form.edPostCodeFind, QStringLiteral("LS1 4AP"));
    QCOMPARE(form.resultCount(), 1000);
    QCOMPARE(form.ResultMessage->text(), QStringLiteral(" Limited to 1000 results"));
    QCOMPARE(form.resultAddress(0), QStringLiteral("1 Long Terrace, Leeds"));
    // The order is that of text, not of numbers, so 10 follows 1 directly and house 2 comes later.
    QCOMPARE(form.resultAddress(1), QStringLiteral("10 Long Terrace, Leeds"));
    QVERIFY(!form.postcodeColumnShown());
    QCOMPARE(form.edStreet->text(), QString());
    // Making a row current is enough to fetch its address; no click or Return is needed. Row 1
    // reads "10 Long Terrace, Leeds", which gives the 10 and the street checked next.
    form.gAddress->setCurrentIndex(form.gAddress->model()->index(1, 1));
    QCOMPARE(form.edHouseNameNo->text(), QStringLiteral("10"));
    QCOMPARE(form.edStreet->text(), QStringLiteral("Long Terrace"));
    QCOMPARE(form.cbCounty->currentText(), QStringLiteral("West Yorkshire"));

    // General search over the address parts shows the postcode column.
    form.cbSearchType->setCurrentIndex(1);
    QVERIFY(!form.edPostCodeFind->isEnabled());
    // The edits still hold the Leeds address chosen above. A general search uses those parts, so
    // they are emptied first and only "Kings" is left to search by.
    form.ClearAddress();
    form.cbTown->setEditText(QStringLiteral("Kings"));
    form.aSearch->trigger();
    QCOMPARE(form.resultCount(), 3);
    QVERIFY(form.postcodeColumnShown());
    form.aClear->trigger();
    // Clearing empties the country as well and does not put the defaults back.
    QCOMPARE(form.address(), TAddressParts());
}

void TstAddressEntry::formSaveChecks_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("saved");
    QTest::newRow("correct") << "Correct" << false;
    QTest::newRow("don't correct") << "Don't Correct" << true;
}

// Edits a dataset row through the real dialog. The street is already stored, the number and
// postcode are typed, and the town and country come from the defaults, so the saved text shows all
// three sources joined.
void TstAddressEntry::formSaveChecks()
{
    QFETCH(QString, answer);
    QFETCH(bool, saved);
    TMemTable t;
    // The table gets one column for each address part, plus HouseAddress for the composed text.
    for (const QString& c : AddressColumnNames())
        t.AddField(c, ftString, 100);
    t.AddField(QStringLiteral("HouseAddress"), ftString, 400);
    t.CreateDataSet();
    t.Insert();
    t.FieldByName(QStringLiteral("Address_Street")).SetAsString(QStringLiteral("High Street"));
    t.Post();

    ScriptedDialogRunner runner;
    // The steps run when EditAddressDlg opens its dialog, so they must be queued before that call.
    // The click on the postcode question is queued second because aSave raises that question from
    // inside these steps. The cast relies on the address form being the first dialog to open.
    runner.expect([](QDialog& dlg) {
        auto& form = static_cast<TAddressForm&>(dlg);
        QCOMPARE(form.cbTown->currentText(), QStringLiteral("Salcombe")); // the default town
        QCOMPARE(form.cbCountry->currentText(), QStringLiteral("UK"));
        // The blank at the end must be dropped on the way to the field, which is compared with
        // "12" below.
        QTest::keyClicks(form.edHouseNameNo, QStringLiteral("12 "));
        QTest::keyClicks(form.edPostCode, QStringLiteral("bad"));
        form.aSave->trigger();
        if (dlg.isVisible()) // "Correct": the dialog stays, so leave it as the user would
            dlg.done(QDialog::Rejected);
    });
    runner.click(answer);
    QCOMPARE(EditAddressDlg(nullptr, t, QStringLiteral("HouseAddress"), settings()), saved);
    QCOMPARE(runner.faults(), 0);
    QVERIFY(runner.seen().at(0).text.contains(QStringLiteral("The postcode entered is invalid. Do you wish to correct it?")));
    if (saved) {
        // After saving, the row is left in dsEdit: the dialog has written the fields, but posting
        // them is up to the caller. After a rejected dialog the dataset is still browsing and no
        // field has changed.
        QCOMPARE(t.State(), dsEdit);
        QCOMPARE(t.FieldByName(QStringLiteral("Address_HouseNo")).AsString(), QStringLiteral("12"));
        QCOMPARE(t.FieldByName(QStringLiteral("Address_PostCode")).AsString(), QStringLiteral("BAD"));
        QCOMPARE(t.FieldByName(QStringLiteral("HouseAddress")).AsString(),
                 QStringLiteral("12 High Street\r\nSalcombe\r\nBAD\r\n"));
    } else {
        QCOMPARE(t.State(), dsBrowse);
        QCOMPARE(t.FieldByName(QStringLiteral("Address_HouseNo")).AsString(), QString());
    }
}

void TstAddressEntry::formCloseAsks_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("result");
    QTest::newRow("save") << "Save" << true << int(QDialog::Accepted);
    QTest::newRow("don't save") << "Don't Save" << true << int(QDialog::Rejected);
    // The -1 is never compared, since formCloseAsks looks at the result only when the dialog has
    // closed.
    QTest::newRow("cancel") << "Cancel" << false << -1;
}

void TstAddressEntry::formCloseAsks()
{
    QFETCH(QString, answer);
    QFETCH(bool, closed);
    QFETCH(int, result);
    TAddressForm form(nullptr, settings());
    form.setAddress(parts({"", "", "", "", "", "", "TQ7 1AA", "UK"}));
    form.show();
    // Unchanged: closes without a question.
    {
        // The braces end this runner before the next one is made, so its count covers only the
        // close without changes.
        ScriptedDialogRunner none;
        // Escape in a Qt dialog ends in reject() too, so calling it here takes the same path as
        // the user.
        form.reject();
        QCOMPARE(none.seen().size(), 0);
        QVERIFY(!form.isVisible());
    }
    form.show();
    QTest::keyClicks(form.edStreet, QStringLiteral("x"));
    ScriptedDialogRunner runner;
    runner.click(answer);
    form.reject();
    QCOMPARE(runner.faults(), 0);
    QVERIFY(runner.seen().at(0).text.contains(QStringLiteral("Do you wish to save changes made to the address?")));
    QCOMPARE(!form.isVisible(), closed);
    if (closed)
        QCOMPARE(form.result(), result);
}

void TstAddressEntry::formWithoutKit()
{
    // Works on a copy, so the kit stays present for the other tests.
    TAddressFormSettings s = settings();
    s.KitPresent = false;
    TAddressForm form(nullptr, s);
    form.show();
    QVERIFY(!form.edPostCodeFind->isEnabled());
    QVERIFY(!form.cbSearchType->isEnabled());
    // A widget in a hidden window is never visible, so this check means something only because the
    // form was shown first.
    QVERIFY(!form.gAddress->isVisible());
    QVERIFY(!form.aSearch->isEnabled());
    QVERIFY(!form.aClear->isEnabled());
    QVERIFY(!form.aSave->isEnabled());
    // It says why nothing can be looked up and how to change that.
    QCOMPARE(form.ResultMessage->text(), MsgNoAddressData);
    QTest::keyClicks(form.edStreet, QStringLiteral("x"));
    // Saving needs no kit: one typed letter is a change and enables it.
    QVERIFY(form.aSave->isEnabled());
    // F1 opens the dialog's own help topic, not the contents.
    QList<int> asked;
    // The handler is shared by the whole program and refers to the local list, so it must be
    // removed before this function returns.
    SetHelpHandler([&asked](int context) { asked << context; });
    QTest::keyClick(form.edStreet, Qt::Key_F1);
    SetHelpHandler(nullptr);
    QCOMPARE(asked, QList<int>({AddressFormHelpContext}));
    // The typed letter set Changed; with it cleared, close() does not stop to ask about saving.
    form.Changed = false;
    form.close();
}

void TstAddressEntry::kitErrorShown()
{
    TAddressFormSettings s = settings();
    // Every operation fails in the same way, so the very first call of the search already meets
    // the error.
    s.Call = [](int, AFDRecord&) { return AFDErrorOpening; };
    TAddressForm form(nullptr, s);
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    form.edPostCodeFind->setText(QStringLiteral("NOT A POSTCODE"));
    // Started by hand, because a text that is no postcode does not set off a search as a full
    // postcode does.
    form.Search();
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen().at(0).text.contains(QStringLiteral("Error Opening AFD Data Files")));
    // A failed search has to reset this flag and enable the action again, or the user could not
    // try a second time.
    QVERIFY(!form.Searching);
    QVERIFY(form.aSearch->isEnabled());
}

void TstAddressEntry::postcodeMoved()
{
    // A kit that knows the postcode by its old name.
    TAddressFormSettings s = settings();
    // Hands out one address and then ends the search when asked for the next. With a single result
    // the edits are filled at once, without a row being chosen.
    s.Call = [](int operation, AFDRecord& r) {
        if (operation == AFDNextPostcode)
            return AFDEndOfSearch;
        r.setField("Postcode", QStringLiteral("TQ7 1AA"));
        // The message is built from both fields: the old postcode comes from PostcodeFrom, the
        // current one from Postcode.
        r.setField("PostcodeFrom", QStringLiteral("TQ7 9ZZ"));
        r.setField("Street", QStringLiteral("12 High Street"));
        r.setField("Town", QStringLiteral("Kingsbridge"));
        r.setField("Key", QStringLiteral("7"));
        r.setField("List", QStringLiteral("TQ7 1AA     12 High Street, Kingsbridge"));
        return 1;
    };
    TAddressForm form(nullptr, s);
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    // Setting a full postcode starts the search by itself, so the answer to the message had to be
    // queued before this line.
    form.edPostCodeFind->setText(QStringLiteral("TQ7 9ZZ"));
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen().at(0).text.contains(QStringLiteral("Postcode has changed from TQ7 9ZZ to TQ7 1AA")));
    QCOMPARE(form.resultCount(), 1);
    // "12 High Street" arrives as one field; the number is split off into the house edit.
    QCOMPARE(form.edHouseNameNo->text(), QStringLiteral("12"));
    QCOMPARE(form.edPostCode->text(), QStringLiteral("TQ7 1AA"));
    form.Changed = false;
}

// A postcode search clears the address to fill it; one that finds nothing
// gives back what the user had typed.
void TstAddressEntry::searchFindingNothingKeepsTheTyping()
{
    TAddressForm form(nullptr, settings());
    form.show();
    QTest::keyClicks(form.edHouseNameNo, QStringLiteral("Mill House"));
    QTest::keyClicks(form.edStreet, QStringLiteral("Mill Lane"));
    form.edPostCodeFind->setText(QStringLiteral("ZZ9 9ZZ"));
    ScriptedDialogRunner runner;
    runner.answer(mrOk); // the kit's "not found", if it says so
    form.aSearch->trigger();
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(form.resultCount(), 0);
    QCOMPARE(form.edHouseNameNo->text(), QStringLiteral("Mill House"));
    QCOMPARE(form.edStreet->text(), QStringLiteral("Mill Lane"));
    form.Changed = false;
}

// Return in the list takes the highlighted address into the edits and does not save.
void TstAddressEntry::returnTakesTheHighlightedAddress()
{
    TAddressForm form(nullptr, settings());
    form.show();
    QTest::keyClicks(form.edPostCodeFind, QStringLiteral("LS1 4AP"));
    QVERIFY(form.resultCount() > 2);
    QCOMPARE(form.edStreet->text(), QString()); // nothing chosen yet
    QTest::keyClick(form.gAddress, Qt::Key_Down);
    QTest::keyClick(form.gAddress, Qt::Key_Return);
    QVERIFY(form.isVisible());
    // A dialog's result stays 0 until it is accepted. Return would normally press the default
    // button of a Qt dialog, so this and the visible form show that the list kept the key for
    // itself.
    QCOMPARE(form.result(), 0);
    // Compares with whichever row the Down key reached. A row such as "10 Long Terrace, Leeds" is
    // cut at its first comma, and the rest must equal house and street joined by a blank.
    QCOMPARE(form.edHouseNameNo->text() + QLatin1Char(' ') + form.edStreet->text(),
             form.resultAddress(form.gAddress->currentIndex().row()).section(QLatin1Char(','), 0, 0));
    QCOMPARE(form.focusWidget(), form.edHouseNameNo);
    form.Changed = false;
}

// The administration's window for the address data: a good file is loaded and
// put in use at once; a bad one is told and leaves the data as it was.
void TstAddressEntry::addressDataWindowLoadsAFile()
{
    // A folder of its own keeps the load away from the file the other tests search.
    QTemporaryDir dir;
    const QString data = AddressDataFilePath(dir.path());
    TAddressDataForm form(nullptr, data);
    QVERIFY(form.lblStatus->text().startsWith(QStringLiteral("No address data is loaded yet")));

    const QString bad = dir.filePath(QStringLiteral("bad.csv"));
    {
        // The braces close the file, so its text is on disk before LoadFile reads it.
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Street,Town\nHigh Street,Kingsbridge\n");
    }
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    QVERIFY(!form.LoadFile(bad));
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY2(runner.seen().at(0).text.contains(QStringLiteral("could not be loaded from bad.csv")),
             qPrintable(runner.seen().at(0).text));
    // The failed load must not leave a partly written data file behind.
    QVERIFY(!QFile::exists(data));

    ScriptedFileChooser chooser;
    // The path is queued before the click, as btnLoad asks for a file straight away.
    chooser.answers << QStringLiteral(HLM_TEST_FIXTURES "/addresses/addresses.csv");
    form.btnLoad->click();
    // Still the one message from the bad file: a good load is reported in the status label, not in
    // a box.
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(QFile::exists(data));
    QCOMPARE(AddressDataFileInUse(), data);
    QVERIFY(PCPlusInstalled());
    QVERIFY2(form.lblStatus->text().contains(QStringLiteral("addresses loaded")), qPrintable(form.lblStatus->text()));
    QCOMPARE(form.pbProgress->value(), form.pbProgress->maximum());
    // The look-up finds in it now.
    TAddressForm entry(nullptr, settings());
    QTest::keyClicks(entry.edPostCodeFind, QStringLiteral("TQ7 1AB"));
    QCOMPARE(entry.resultCount(), 1);
    entry.Changed = false;
    // Puts the shared file back in use, since the one loaded here is deleted together with dir
    // when the function ends.
    UseAddressDataFile(AddressDataFilePath(m_dir.path()));
}

QTEST_MAIN(TstAddressEntry)
#include "tst_addressentry.moc"
