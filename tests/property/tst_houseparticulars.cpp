/*
 * Drives the property particulars window against a test database and checks what it leaves behind:
 * saved columns, logged events, menu entries and stored documents. The database session lasts for
 * the whole run, while the data module and fixed clock are rebuilt around each test. A test
 * typically inserts rows, opens the form on a property's GUID, acts through its widgets, dataset
 * or menu actions, then reads the tables with plain SQL. Dialogs raised along the way are answered
 * by a scripted runner, which has to be set up before the action that opens them. The two tests
 * that need document conversion skip or fail when LibreOffice is absent.
 */
#include "platform/system/Clock.h"
#include "shell/data/DataModule.h"
#include "letters/api/LetterWindows.h"
#include "platform/widgets/DialogRunner.h"
#include "shell/common/ModuleRegistry.h"
#include "property/subwindows/HouseParticulars.h"
#include "platform/widgets/HWMisc.h"
#include "platform/text/HWText.h"
#include "platform/imaging/ImageFile.h"
#include "shell/common/InstalledSoftware.h"
#include "platform/db/MemTable.h"
#include "property/subwindows/ParticularsRules.h"
#include "property/subwindows/PropertyTextEdit.h"
#include "ShellFixture.h"
#include "SubWindowFixture.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/text/UKFormat.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

using namespace hlm;

namespace {

// A run that asks for the whole suite (CI, or HLM_TEST_OFFICE_REQUIRED=1)
// fails without LibreOffice instead of skipping.
bool officeRequired()
{
    // The specific variable outranks CI: with HLM_TEST_OFFICE_REQUIRED=0 and CI=true the result is
    // false. An unset or empty value falls through to the CI check.
    const QByteArray asked = qgetenv("HLM_TEST_OFFICE_REQUIRED");
    if (!asked.isEmpty())
        return asked != "0" && asked.toLower() != "false";
    const QByteArray ci = qgetenv("CI");
    return !ci.isEmpty() && ci != "0" && ci.toLower() != "false";
}

// Returns standard output only; the exit code and error output are not looked at. A program that
// fails to start, or is not finished within 30 seconds, yields a marker text instead, so the
// caller's comparison fails with the program's name in the message.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000))
        return QStringLiteral("<%1 did not run>").arg(program);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Gives the captions in menu order as the actions hold them, so a literal ampersand still appears
// doubled. Separators are left out; a test that cares about them has to look at actions() itself.
QStringList menuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    return texts;
}

} // namespace

// Has to be a macro: QFAIL and QSKIP return from the function they are written in, so from a
// helper function they would end the helper and let the test carry on. Use it at the start of a
// test slot returning void.
#define REQUIRE_OFFICE()                                                                  \
    if (LibreOfficeProgram().isEmpty()) {                                                 \
        if (officeRequired())                                                             \
            QFAIL("LibreOffice is required for this run (scripts/install-deps.sh)");      \
        QSKIP("LibreOffice is not installed");                                            \
    }

class TstHouseParticulars : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // Qt Test pairs a slot with its _data slot by name and runs it once per row, with init() and
    // cleanup() around each row.
    void menuCaptions_data();
    void menuCaptions();
    void newVersionIsLogged_data();
    void newVersionIsLogged();
    void summaryTextIsCopied();
    void longTextRoundTrips();
    void templatesMenu();
    void storedDocumentsMenu();
    void installedTemplateHandlerIsUsed();
    void particularsDocumentAsPdf();
    void wordDocumentIsConvertedOnce();
    void closeAsksToSave();
    void screenshot();

private:
    QSqlDatabase& db() { return m_session->db(); }
    QString addProperty(const QVariantMap& extra = {});
    // The caller owns the form through the unique_ptr, so delete-on-close is switched off.
    // Otherwise a test that calls close() would have the form deleted by Qt and then a second time
    // by the pointer.
    std::unique_ptr<THouseParticularsForm> open(const QString& guid, bool archive = false)
    {
        auto form = std::make_unique<THouseParticularsForm>(nullptr, nullptr, guid, QString(), archive, *m_dm);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        return form;
    }
    // Reads events of type 10 for one property, sorted by their text so that the comparison does
    // not depend on row order.
    QStringList events(const QString& house)
    {
        return sql::firstColumn(db(), "SELECT Comments FROM Events WHERE HouseGUID=? AND EventType=10 ORDER BY Comments",
                                {house});
    }
    // Members are destroyed in reverse order, so the data module and session go before the test
    // database declared ahead of them. The explicit resets in cleanup() and cleanupTestCase()
    // follow the same dependency.
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<THWDataModule> m_dm;
    std::unique_ptr<FixedClock> m_clock;
};

void TstHouseParticulars::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    test::WriteConnectionSettings(*m_tdb);
}

void TstHouseParticulars::cleanupTestCase()
{
    m_session.reset();
    m_tdb.reset();
}

void TstHouseParticulars::init()
{
    // These are the tables the tests fill or count. Leftover rows would break exact expectations
    // such as two templates in the menu or one logged event.
    test::ResetTables(db(), {"Houses", "Events", "StoredDocs", "WordTemp", "NewImages", "Users", "Branches"});
    test::AddBranch(db(), "Hollowmere Central", "HOL", true);
    // The clock is fixed before the data module is opened and released after it in cleanup(), so
    // the module's whole life falls within the fixed time.
    m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 6, 15), QTime(11, 0)));
    m_dm = test::OpenDataModule(*m_tdb);
    // A failure here makes Qt Test pass over the test body, so the tests can use m_dm without
    // checking it.
    QVERIFY(m_dm);
    m_dm->Session.LoginInits = "JQP";
}

void TstHouseParticulars::cleanup()
{
    // The handler is global and the one installed by installedTemplateHandlerIsUsed() captures
    // that test's locals by reference. Clearing it here, which also happens after a failed test,
    // keeps a later test from calling into dead variables.
    SetParticularsTemplateHandler({});
    m_dm.reset();
    m_clock.reset();
}

// Inserts a property with usable defaults and returns the key the tests pass to open().
QString TstHouseParticulars::addProperty(const QVariantMap& extra)
{
    QVariantMap row{{"HouseAddress", "Rose Cottage\r\nMill Lane\r\nHollowmere"},
                    {"AddressString", "Rose Cottage, Mill Lane, Hollowmere"},
                    {"HouseRef", "HOL0000001"},
                    {"SaleTypeInt", 1},
                    {"AskPrice", 325000}};
    // insert() replaces an existing key, so values in extra win over the defaults. With
    // {"HouseRef", "HOL0000002"} the row keeps the default address and price but gets the second
    // reference.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    return test::InsertRow(db(), "Houses", row);
}

void TstHouseParticulars::menuCaptions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::newRow("plain") << "Standard details" << "Standard details";
    QTest::newRow("ampersand") << "House & Garden" << "House && Garden";
    // Each ampersand is doubled on its own, including neighbours: the single one becomes two and
    // the pair becomes four. Halving them again has to restore the original name.
    QTest::newRow("two") << "A&B&&C" << "A&&B&&&&C";
}

void TstHouseParticulars::menuCaptions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QCOMPARE(TemplateMenuCaption(name), caption);
    QCOMPARE(TemplateNameFromCaption(caption), name);
}

void TstHouseParticulars::newVersionIsLogged_data()
{
    QTest::addColumn<QVariantMap>("before");
    QTest::addColumn<QVariantMap>("after");
    QTest::addColumn<QString>("logged"); // empty: nothing
    const QDate june(2026, 6, 1), july(2026, 7, 1);
    // Has a date but revision 0, so no event is expected; the next row has a revision but no date,
    // with the same result.
    QTest::newRow("version 0") << QVariantMap{{"RevisionNo", 0}} << QVariantMap{{"AmendmentDate", june}} << "";
    QTest::newRow("no date") << QVariantMap{{"RevisionNo", 1}} << QVariantMap{{"RevisionNo", 2}} << "";
    QTest::newRow("first version") << QVariantMap{{"RevisionNo", 0}}
                                   << QVariantMap{{"RevisionNo", 1}, {"AmendmentDate", june}}
                                   << "Property Particulars updated - Rev: 1 Date: 01/06/2026";
    // Revision and date stay as they were. The change of DraftDetails alone is enough for an
    // event, which repeats revision 2 and its date.
    QTest::newRow("only the status") << QVariantMap{{"RevisionNo", 2}, {"AmendmentDate", june}, {"DraftDetails", true}}
                                     << QVariantMap{{"DraftDetails", false}}
                                     << "Property Particulars updated - Rev: 2 Date: 01/06/2026";
    QTest::newRow("only the date") << QVariantMap{{"RevisionNo", 2}, {"AmendmentDate", june}}
                                   << QVariantMap{{"AmendmentDate", july}}
                                   << "Property Particulars updated - Rev: 2 Date: 01/07/2026";
    // Revision and date are both present here, but DetailsVerifiedDate is not one of the fields
    // whose change is logged.
    QTest::newRow("other field") << QVariantMap{{"RevisionNo", 2}, {"AmendmentDate", june}}
                                 << QVariantMap{{"DetailsVerifiedDate", july}} << "";
}

void TstHouseParticulars::newVersionIsLogged()
{
    QFETCH(QVariantMap, before);
    QFETCH(QVariantMap, after);
    QFETCH(QString, logged);
    // The "before" values must be stored before the form opens, so that the form loads them as the
    // old state and sees the "after" values as edits.
    const QString house = addProperty(before);
    auto form = open(house);
    TQuery& q = form->qHouses();
    q.Edit();
    for (auto it = after.begin(); it != after.end(); ++it)
        q.FieldByName(it.key()).SetValue(it.value());
    QVERIFY(form->SaveChanges());
    QCOMPARE(events(house), logged.isEmpty() ? QStringList{} : QStringList{logged});
    // Saving again without a change logs nothing more.
    q.Edit();
    // The dataset is in edit mode but no field differs. The count below would become 2 if saving
    // alone, rather than a change, triggered the event.
    QVERIFY(form->SaveChanges());
    QCOMPARE(events(house).size(), logged.isEmpty() ? 0 : 1);
}

void TstHouseParticulars::summaryTextIsCopied()
{
    const QString house = addProperty();
    {
        // The inner scope destroys the form before the row is read, so the checks rest on what
        // reached the database.
        auto form = open(house);
        form->edOverview->setHtml("<p>A <b>delightful</b> cottage</p><p>with garden</p>");
        QVERIFY(form->aSave->isEnabled());
        QVERIFY(form->SaveChanges());
    }
    const QSqlRecord r = sql::firstRow(db(), "SELECT OverviewText, Overview FROM Houses WHERE \"GUID\"=?", {house});
    // The plain copy drops the markup and joins the two paragraphs with a single line feed.
    QCOMPARE(r.value(0).toString(), QString("A delightful cottage\nwith garden"));
    // Qt's rich text export writes bold as a font-weight style rather than a <b> tag, so either
    // form counts as keeping the formatting.
    QVERIFY(r.value(1).toByteArray().contains("<b>") || r.value(1).toByteArray().contains("font-weight"));
}

void TstHouseParticulars::longTextRoundTrips()
{
    // Mixes characters that tend to get lost between editor, HTML and database: curly quotes, a
    // dash, a no-break space, a pound sign, a fraction, and "<tag> &", which must come back as
    // text and not as markup.
    const QString text = test::RepeatedText(
        QStringLiteral("Caf\u00e9 \u201cNo.\u00a01\u201d \u2013 O'Brien's \"snug\" 12'6\" \u00a3325 \u00bd <tag> & "));
    const QString house = addProperty();
    {
        auto form = open(house);
        form->edOverview->setPlainText(text);
        form->edRoomDesc->setPlainText(text);
        QVERIFY(form->SaveChanges());
    }
    QCOMPARE(sql::scalar(db(), "SELECT OverviewText FROM Houses WHERE \"GUID\"=?", {house}).toString(), text);
    // A second form has to rebuild the text from the stored columns. DocumentText() must keep the
    // no-break space; QTextDocument::toPlainText() would turn it into an ordinary space and the
    // comparison would fail.
    auto form = open(house);
    QCOMPARE(DocumentText(*form->edOverview->document()), text);
    QCOMPARE(DocumentText(*form->edRoomDesc->document()), text);
}

void TstHouseParticulars::templatesMenu()
{
    const QString house = addProperty();
    // Inserted first but expected second in the menu, so insertion order does not decide the
    // position.
    const QString garden = test::InsertRow(db(), "WordTemp", {{"Name", "House & Garden"}, {"Type", 2}});
    test::InsertRow(db(), "WordTemp", {{"Name", "Apartment"}, {"Type", 0}});
    auto form = open(house);
    const QList<QAction*> items = form->WordTemplatesMenu->actions();
    QCOMPARE(items.size(), 2);
    // Action names are numbered from 1 by menu position, not by anything in the template row.
    QCOMPARE(items[0]->objectName(), QString("aWordTemp1"));
    QCOMPARE(items[0]->text(), QString("Apartment"));
    QCOMPARE(items[1]->objectName(), QString("aWordTemp2"));
    QCOMPARE(items[1]->text(), QString("House && Garden"));
    // The action carries the template's GUID in its tooltip, while the visible caption has the
    // ampersand doubled.
    QCOMPARE(items[1]->toolTip(), garden);
    QCOMPARE(items[1]->property("helpContext").toInt(), 1824);
}

void TstHouseParticulars::storedDocumentsMenu()
{
    const QString house = addProperty();
    const QString other = addProperty({{"HouseRef", "HOL0000002"}});
    {
        auto form = open(house);
        QCOMPARE(menuTexts(form->StoredTemplatesMenu), QStringList{"Maintenance"});
        QVERIFY(!form->aMaintenance->isEnabled()); // the documents window is not registered here
        QCOMPARE(form->memTblPropPDFs().RecordCount(), 0);
        // Once it registers, "Maintenance" opens it for this property, and the
        // menu shows what was stored there.
        QString asked;
        ModuleRegistry::instance().add<TStoredDocumentsRequest>([&](const TStoredDocumentsRequest& r) -> QWidget* {
            asked = r.houseGUID;
            test::InsertRow(db(), "StoredDocs", {{"HouseGUID", r.houseGUID}, {"StoredName", "Added.pdf"}, {"IsPDF", true}});
            return new QDialog(r.owner);
        });
        QVERIFY(form->aMaintenance->isEnabled());
        ScriptedDialogRunner runner;
        // The answer is queued first because trigger() runs the handler and its dialog before
        // returning.
        runner.answer(QDialog::Accepted);
        form->aMaintenance->trigger();
        ModuleRegistry::instance().remove<TStoredDocumentsRequest>();
        // The action's state follows the registry in both directions on a form that is already
        // open.
        QVERIFY(!form->aMaintenance->isEnabled());
        QCOMPARE(asked, house);
        // The new document shows without reopening the form or calling UpdateStoredDocs() from the
        // test.
        QCOMPARE(menuTexts(form->StoredTemplatesMenu), (QStringList{"Maintenance", "Added.pdf"}));
        // Removes "Added.pdf" so the second half starts with no documents and can check exact
        // lists.
        sql::exec(db(), "DELETE FROM StoredDocs");
    }
    const QString brochure = test::InsertRow(db(), "StoredDocs", {{"HouseGUID", house}, {"StoredName", "Brochure"},
                                                                  {"IsPDF", true}, {"StoredDoc", QByteArray("%PDF")}});
    test::InsertRow(db(), "StoredDocs", {{"HouseGUID", house}, {"StoredName", "Agreement"}, {"IsPDF", false},
                                         {"StoredDoc", QByteArray("doc")}});
    // Belongs to the other property and must not show up in this form's menu.
    test::InsertRow(db(), "StoredDocs", {{"HouseGUID", other}, {"StoredName", "Elsewhere"}, {"IsPDF", true}});
    auto form = open(house);
    QCOMPARE(menuTexts(form->StoredTemplatesMenu), (QStringList{"Maintenance", "Agreement", "Brochure"}));
    QVERIFY(form->StoredTemplatesMenu->actions()[1]->isSeparator()); // the documents start a group
    // The menu lists two documents but this table holds PDFs, so "Agreement" is not in it.
    QCOMPARE(form->memTblPropPDFs().RecordCount(), 1);
    form->memTblPropPDFs().First();
    QCOMPARE(form->memTblPropPDFs().FieldByName("GUID").AsString(), brochure);
    // Brochure is the sole record yet has ID 2: the number matches its place among the listed
    // documents (Agreement 1, Brochure 2), not among the PDFs.
    QCOMPARE(form->memTblPropPDFs().FieldByName("ID").AsInteger(), 2);
    // A document stored meanwhile (by the Word document window, say) appears on the next rebuild.
    test::InsertRow(db(), "StoredDocs", {{"HouseGUID", house}, {"StoredName", "Floorplan"}, {"IsPDF", true}});
    form->UpdateStoredDocs();
    QCOMPARE(menuTexts(form->StoredTemplatesMenu), (QStringList{"Maintenance", "Agreement", "Brochure", "Floorplan"}));
    // Floorplan is the third document, hence the suffix 3. Searching by name would also find a
    // duplicate action that the visible menu does not show.
    QCOMPARE(form->StoredTemplatesMenu->findChildren<QAction*>("aStoredTemp3").size(), 1);
    QCOMPARE(form->memTblPropPDFs().RecordCount(), 2);
}

void TstHouseParticulars::installedTemplateHandlerIsUsed()
{
    const QString house = addProperty();
    const QString guid = test::InsertRow(db(), "WordTemp", {{"Name", "Bed & Breakfast"}});
    QString seenGuid, seenName;
    // Replaces the built-in document creation and records what it is given. It stores a row
    // itself, so the menu check at the end shows that the form rebuilds its list after the handler
    // returns true.
    SetParticularsTemplateHandler([&](QWidget*, const QString& h, const QString& g, const QString& name) {
        seenGuid = g;
        seenName = name;
        test::InsertRow(db(), "StoredDocs", {{"HouseGUID", h}, {"StoredName", name}, {"IsPDF", true}});
        return true;
    });
    auto form = open(house);
    // Pending changes are saved first.
    form->qHouses().Edit();
    // Left unsaved on purpose. The query below reads the table directly, so it finds 3 only if
    // triggering the template saved the form.
    form->qHouses().FieldByName("RevisionNo").SetAsInteger(3);
    form->WordTemplatesMenu->actions()[0]->trigger();
    QCOMPARE(seenGuid, guid);
    // The handler gets the real name with one ampersand, while the menu below shows the caption
    // with two.
    QCOMPARE(seenName, QString("Bed & Breakfast"));
    QCOMPARE(sql::scalar(db(), "SELECT RevisionNo FROM Houses WHERE \"GUID\"=?", {house}).toInt(), 3);
    QCOMPARE(menuTexts(form->StoredTemplatesMenu), (QStringList{"Maintenance", "Bed && Breakfast"}));
}

void TstHouseParticulars::particularsDocumentAsPdf()
{
    REQUIRE_OFFICE();
    const QString house = addProperty(
        {{"Overview", QByteArray("<p>A <b>charming</b> stone cottage by the mill pond.</p>")},
         {"RoomDesc", QStringLiteral("<p><b>Kitchen</b> 12'6\" x 10'0\" with Aga and caf\u00e9 doors.</p>").toUtf8()}});
    // The unequal sides make the picture recognisable by its size in the image listing further
    // down.
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(qRgb(40, 110, 60));
    test::InsertRow(db(), "NewImages", {{"HouseGUID", house}, {"ImageType", 0}, {"Order", 1},
                                        {"LargeImage", imaging::EncodeJpeg(picture)}});
    test::InsertRow(db(), "WordTemp", {{"Name", "Sales Details"}});
    auto form = open(house);
    ScriptedDialogRunner runner;
    runner.answer(QDialog::Rejected); // the PDF viewer
    form->WordTemplatesMenu->actions()[0]->trigger();
    QCOMPARE(runner.seen().size(), 1);
    QCOMPARE(runner.seen()[0].title, QString("Sales Details"));
    const QSqlRecord doc = sql::firstRow(db(), "SELECT IsPDF, StoredDoc FROM StoredDocs WHERE HouseGUID=? AND "
                                               "StoredName=?", {house, "Sales Details"});
    // An empty record means no row matched, so this separates "nothing stored" from "stored with
    // the wrong flag".
    QVERIFY(!doc.isEmpty());
    QVERIFY(doc.value(0).toBool());
    QTemporaryDir dir;
    const QString pdf = dir.filePath("particulars.pdf");
    {
        // The file is closed, and so flushed, at the end of this scope; pdftotext would otherwise
        // risk reading an incomplete file.
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(doc.value(1).toByteArray());
    }
    // The "-" sends the text to standard output. simplified() turns line breaks and runs of spaces
    // into single spaces, so a phrase still matches where the page layout wraps it.
    const QString text = run("pdftotext", {pdf, "-"}).simplified();
    for (const QString& part : {QString("Rose Cottage, Mill Lane, Hollowmere"), QString("\u00a3325,000"),
                                QString("Summary"), QString("charming stone cottage by the mill pond"),
                                QString("Full Details"), QString("Kitchen 12'6\" x 10'0\" with Aga and caf\u00e9 doors")})
        QVERIFY2(text.contains(part), qPrintable(part + " not in: " + text));
    const QStringList images = run("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(images.size(), 3); // two heading lines and the main picture
    QVERIFY2(images[2].contains("image") && images[2].contains("320") && images[2].contains("240"),
             qPrintable(images[2]));
    QCOMPARE(menuTexts(form->StoredTemplatesMenu), (QStringList{"Maintenance", "Sales Details"}));
    // Keeps a copy for viewing when a folder is given. QFile::copy() does not overwrite, so an
    // earlier particulars.pdf stays as it is.
    if (const QString folder = qEnvironmentVariable("HLM_SHOT_DIR"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        QFile::copy(pdf, folder + "/particulars.pdf");
    }
}

void TstHouseParticulars::wordDocumentIsConvertedOnce()
{
    REQUIRE_OFFICE();
    const QString house = addProperty();
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}\\f0 Tenancy agreement for Rose Cottage\\par}";
    test::InsertRow(db(), "StoredDocs", {{"HouseGUID", house}, {"StoredName", "Agreement"}, {"IsPDF", false},
                                         {"StoredDoc", rtf}});
    auto form = open(house);
    ScriptedDialogRunner runner;
    runner.answer(QDialog::Rejected);
    // The last action is the one stored document, after "Maintenance" and the separator.
    form->StoredTemplatesMenu->actions().last()->trigger();
    QCOMPARE(runner.seen().size(), 1);
    QCOMPARE(runner.seen()[0].title, QString("Agreement"));
    const QSqlRecord doc = sql::firstRow(db(), "SELECT IsPDF, StoredDoc FROM StoredDocs WHERE HouseGUID=?", {house});
    // Opening the document replaced the row's content: the same property now has a PDF with IsPDF
    // set, so a later opening finds it already converted.
    QVERIFY(doc.value(0).toBool());
    QVERIFY(doc.value(1).toByteArray().startsWith("%PDF"));
    // The form's in-memory list has to pick up the converted document too, without being reopened.
    QCOMPARE(form->memTblPropPDFs().RecordCount(), 1);
}

void TstHouseParticulars::closeAsksToSave()
{
    const QString house = addProperty();
    auto form = open(house);
    form->show();
    // Starts listening after the form has loaded and before the edit, so the notices counted below
    // come from this change.
    test::HeardChanges heard;
    // Goes through the widget rather than the dataset, as a user would, so the prompt also depends
    // on the control marking the form as changed.
    form->findChild<QSpinBox*>("edRevisionNo")->setValue(4);
    {
        // This runner's scope ends before the next one is created, so the two scripted answers do
        // not mix. Cancel must make close() return false and leave the edit pending for the second
        // attempt.
        ScriptedDialogRunner runner;
        runner.click("Cancel");
        QVERIFY(!form->close());
        QVERIFY(runner.seen()[0].text.contains("Save changes?"));
    }
    ScriptedDialogRunner runner;
    runner.click("Save");
    QVERIFY(form->close());
    const QList<db::ChangeSet> notices = heard.take();
    // One save has to produce one change notice, and the cancelled close none.
    QCOMPARE(notices.size(), 1);
    QVERIFY(notices.first().touches("Houses", house));
    QCOMPARE(sql::scalar(db(), "SELECT RevisionNo FROM Houses WHERE \"GUID\"=?", {house}).toInt(), 4);
}

void TstHouseParticulars::screenshot()
{
    const QString house = addProperty(
        {{"RevisionNo", 3},
         {"AmendmentDate", QDate(2026, 6, 1)},
         {"DraftDetails", false},
         {"DetailsVerifiedDate", QDate(2026, 6, 3)},
         {"Overview", QByteArray("<p>A <b>charming</b> stone cottage by the mill pond, with two bedrooms, an oak "
                                 "kitchen and a lawned garden.</p>")},
         {"RoomDesc", QByteArray("<p><b>Entrance Hall</b> 12'6\" (3.81m) x 6'0\" (1.83m)</p><p><b>Lounge</b> "
                                 "15'2\" (4.62m) x 12'0\" (3.66m) with open fire.</p><p><b>Kitchen</b> fitted "
                                 "oak units and Aga.</p>")}});
    test::InsertRow(db(), "WordTemp", {{"Name", "House & Garden"}});
    test::InsertRow(db(), "StoredDocs", {{"HouseGUID", house}, {"StoredName", "Brochure"}, {"IsPDF", true}});
    auto form = open(house);
    form->setWindowTitle("Particulars - Rose Cottage");
    form->resize(900, 640);
    form->show();
    test::Shoot(*form, "particulars");
    const QString folder = qEnvironmentVariable("HLM_SHOT_DIR");
    // Without a target folder the menus need not be opened, since their picture could not be
    // saved.
    if (folder.isEmpty())
        return;
    // The Templates menu as it drops down.
    form->TemplatesMenu->popup(form->mapToGlobal(QPoint(200, 100)));
    form->StoredTemplatesMenu->popup(form->mapToGlobal(QPoint(400, 100)));
    QVERIFY(form->StoredTemplatesMenu->grab().save(folder + "/particulars_stored_menu.png"));
    // The menus are closed in the reverse order of opening, before the form that owns them is
    // destroyed.
    form->StoredTemplatesMenu->hide();
    form->TemplatesMenu->hide();
}

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file rather than a header.
QTEST_MAIN(TstHouseParticulars)
#include "tst_houseparticulars.moc"
