// The event history: the type text and comment of every event type for both
// kinds of history, what each history lists, its filters, print and the jump
// to an event's applicant.
#include "ApplicantFixture.h"
#include "Shots.h"

#include "applicants/api/ApplicantWindows.h"
#include "applicants/api/ApplicantsModules.h"
#include "applicants/record/EventHistory.h"
#include "applicants/record/EventHistoryFrm.h"
#include "platform/db/Guid.h"
#include "platform/db/MemTable.h"
#include "platform/widgets/Grid.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/DataModule.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

using namespace hlm;
using namespace hlm::test;

// Tests the event history from its text rules through its loader to its window, on rows put into
// the test database. Each case starts with the house, the archived applicant and the live
// applicant that init() creates, and the cases that need events add them through event(). They
// then load a TMemTable with LoadEventHistory() or open a TEventHistoryForm and read its grid
// through shown(). Two cases fill the shared ModuleRegistry, and cleanup() empties it before the
// fixture ends.
class TestEventHistory : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase() { f.stop(); }
    void init();
    void cleanup()
    {
        // The double-click case registers a handler that refers to one of its local variables, so
        // the handler must not outlive that case.
        ModuleRegistry::instance().clear();
        f.end();
    }

    void typeTexts_data();
    void typeTexts();
    void propertyHistory();
    void applicantHistory();
    void filtersAndPrint();
    void doubleClickOpensTheApplicant();
    void openedThroughTheRegistry();

private:
    QString event(const QVariantMap& values);
    QStringList shown(TEventHistoryForm& form, const QString& field);
    WindowFixture f;
    // Keys of the rows init() inserts, replaced before each test.
    QString house, archivedProsp, liveProsp;
};

void TestEventHistory::init()
{
    QVERIFY(f.begin({"Prospects", "Clients", "Telephones", "Events", "CSVNotes", "SalesNotes", "Houses"}));
    // The address is what an applicant's history prints for events on this house.
    house = InsertRow(f.db(), QStringLiteral("Houses"), {{"AddressStringLower", QStringLiteral("1 Mill Lane, Hollowmere")}});
    archivedProsp = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Old")), {{"Archived", true}});
    liveProsp = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("New")));
}

// Inserts an event and returns its key. Initials default to "JB" unless the caller gives some, and
// the initials filter in filtersAndPrint() relies on that default.
QString TestEventHistory::event(const QVariantMap& values)
{
    QVariantMap row = values;
    row.insert(QStringLiteral("Initials"), row.value(QStringLiteral("Initials"), QStringLiteral("JB")));
    return InsertRow(f.db(), QStringLiteral("Events"), row);
}

// Returns one field's values for the rows the grid shows, in the grid's order. The grid supplies
// keys, and each is looked up by GUID in the form's table, so rows hidden by a filter are left out
// and sorting is respected.
QStringList TestEventHistory::shown(TEventHistoryForm& form, const QString& field)
{
    QStringList out;
    TMemTable& t = form.Events();
    const int index = t.FieldByName(field).Index();
    for (const QString& key : GridKeysShown(*form.gEvents()))
        for (int r = 0; r < t.RecordCount(); ++r)
            if (t.ValueAt(r, t.FieldByName(QStringLiteral("GUID")).Index()).toString() == key)
                out << t.ValueAt(r, index).toString();
    return out;
}

// Every event type with comment "c", applicant "Pat", newspaper "Echo" and, in
// an applicant's history, the property "1 High St" (or none).
void TestEventHistory::typeTexts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("applicant");
    QTest::addColumn<QString>("applicantNoHouse");
    // Plain C strings keep the table below compact; the fields follow the order of the columns
    // above, with noHouse feeding applicantNoHouse.
    struct Row {
        int type;
        const char* text;
        const char* property;
        const char* applicant;
        const char* noHouse;
    };
    // Most types show the comment in a property's history and the address in an applicant's,
    // falling back to the comment when there is no house. Type 1 joins both, "Pat c" and "1 High
    // St c"; types 32 and 44 put the comment first, "c Pat". Type 2 leaves the comment out of the
    // applicant's side, giving "Echo" without a house, and type 8 uses it only there. The last two
    // rows, 0 and 99, pin the fallback to "Other".
    const Row rows[] = {
        {1, "Viewing", "Pat c", "1 High St c", "c"},       {47, "Viewing", "Pat c", "1 High St c", "c"},
        {2, "Advertisement", "Echo c", "1 High St", "Echo"}, {3, "Price", "c", "1 High St", "c"},
        {4, "Other", "c", "1 High St", "c"},               {5, "Other", "c", "1 High St", "c"},
        {6, "Other", "c", "1 High St", "c"},               {7, "Other", "c", "1 High St", "c"},
        {10, "Other", "c", "1 High St", "c"},              {14, "Other", "c", "1 High St", "c"},
        {49, "Other", "c", "1 High St", "c"},              {52, "Other", "c", "1 High St", "c"},
        {8, "Match", "Pat", "1 High St", "c"},             {12, "Note", "c", "1 High St", "c"},
        {45, "Note", "Pat c", "1 High St c", "c"},         {9, "Letter", "c", "1 High St", "c"},
        {13, "Letter", "c", "1 High St", "c"},             {15, "Valuation", "c", "1 High St", "c"},
        {16, "Status", "c", "1 High St", "c"},             {60, "Text", "c", "1 High St", "c"},
        {61, "Email", "c", "1 High St", "c"},              {11, "Offer", "Pat c", "1 High St c", "c"},
        {46, "Offer", "Pat c", "1 High St c", "c"},        {32, "Purchaser", "c Pat", "c 1 High St", "c"},
        {44, "Purchaser", "c Pat", "c 1 High St", "c"},    {17, "Vendor", "c", "1 High St", "c"},
        {31, "Vendor", "c", "1 High St", "c"},             {50, "Archive", "c", "1 High St", "c"},
        {51, "Archive", "c", "1 High St", "c"},            {48, "Particulars", "c", "1 High St", "c"},
        {0, "Other", "c", "1 High St", "c"},               {99, "Other", "c", "1 High St", "c"},
    };
    for (const Row& r : rows)
        QTest::addRow("%d", r.type) << r.type << QString::fromLatin1(r.text) << QString::fromLatin1(r.property)
                                    << QString::fromLatin1(r.applicant) << QString::fromLatin1(r.noHouse);
}

void TestEventHistory::typeTexts()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QString, property);
    QFETCH(QString, applicant);
    QFETCH(QString, applicantNoHouse);
    QCOMPARE(EventTypeText(type), text);
    // The address starts empty, so the applicant text compared first is the one without a house.
    TEventParts p{type, QStringLiteral("c"), QStringLiteral("Pat"), QStringLiteral("Echo"), QString()};
    QCOMPARE(EventCombinedText(TEventHistoryKind::Property, p), property);
    QCOMPARE(EventCombinedText(TEventHistoryKind::Applicant, p), applicantNoHouse);
    // The same parts with an address must now give the applicant text that names the property.
    p.address = QStringLiteral("1 High St");
    QCOMPARE(EventCombinedText(TEventHistoryKind::Applicant, p), applicant);
    // A missing part leaves no stray blank.
    QCOMPARE(EventCombinedText(TEventHistoryKind::Property, TEventParts{type, QString(), QString(), QString(), {}}),
             QString());
}

void TestEventHistory::propertyHistory()
{
    // Inserted ahead of the earlier advertisement, so the expected order proves that the loader
    // sorts by date.
    event({{"HouseGUID", house}, {"EventType", 1}, {"Date", QDate(2026, 3, 2)}, {"Time", QTime(10, 0)},
           {"ProspGUID", liveProsp}, {"ProspName", QStringLiteral("Mr New")}, {"Comments", QStringLiteral("liked it")}});
    event({{"HouseGUID", house}, {"EventType", 2}, {"Date", QDate(2026, 3, 1)}, {"Time", QTime(9, 0)},
           {"Newspaper", QStringLiteral("Echo")}});
    // Nothing to say, or no type: not listed.
    event({{"HouseGUID", house}, {"EventType", 3}, {"Date", QDate(2026, 3, 3)}, {"Time", QTime(9, 0)}});
    // EventTypeText() would call this "Other", yet the loader leaves type 0 out even though it has
    // a comment.
    event({{"HouseGUID", house}, {"EventType", 0}, {"Date", QDate(2026, 3, 3)}, {"Comments", QStringLiteral("x")}});
    // Another property's and a long one.
    event({{"HouseGUID", NewGuid()}, {"EventType", 3}, {"Date", QDate(2026, 3, 3)}, {"Comments", QStringLiteral("x")}});
    event({{"HouseGUID", house}, {"EventType", 3}, {"Date", QDate(2026, 4, 1)}, {"Time", QTime(8, 0)},
           {"Comments", QString(3000, QLatin1Char('p'))}});
    // Notes carry one DateTime, which the loader must split into the Date and Time fields that
    // events have.
    InsertRow(f.db(), QStringLiteral("CSVNotes"), {{"HouseGUID", house}, {"DateTime", QDateTime(QDate(2026, 2, 1), QTime(12, 30))},
                                                   {"Comments", QStringLiteral("Vendor rang")}, {"Initials", QStringLiteral("AB")}});
    // Falls on the same minute as the viewing, which tests the order of equal times: the note is
    // expected first.
    InsertRow(f.db(), QStringLiteral("SalesNotes"), {{"HouseGUID", house}, {"DateTime", QDateTime(QDate(2026, 3, 2), QTime(10, 0))},
                                                     {"Comments", QStringLiteral("Chased")}, {"Initials", QStringLiteral("CD")}});
    TMemTable t;
    LoadEventHistory(f.db(), TEventHistoryKind::Property, house, t);
    QStringList got;
    // Puts each row on one line, with the text cut to 20 characters so that the 3000-character
    // comment stays readable in the expected list.
    for (t.First(); !t.Eof(); t.Next())
        got << t.FieldByName(QStringLiteral("Date")).AsDate().toString(Qt::ISODate) + QLatin1Char(' ') +
                   t.FieldByName(QStringLiteral("Time")).AsTime().toString(QStringLiteral("hh:mm")) + QLatin1Char(' ') +
                   t.FieldByName(QStringLiteral("EString")).AsString() + QLatin1Char('|') +
                   t.FieldByName(QStringLiteral("Combined")).AsString().left(20);
    // Five of the eight inserted rows remain. The viewing shows "Mr New", the name kept on the
    // event, and not the client's "New".
    QCOMPARE(got, (QStringList{"2026-02-01 12:30 Note|Vendor rang", "2026-03-01 09:00 Advertisement|Echo",
                               "2026-03-02 10:00 Note|Chased", "2026-03-02 10:00 Viewing|Mr New liked it",
                               "2026-04-01 08:00 Price|" + QString(20, QLatin1Char('p'))}));
    // The last row is the long price comment, and its text must come out at exactly
    // EventCommentsLength characters.
    t.Last();
    QCOMPARE(t.FieldByName(QStringLiteral("Combined")).AsString().size(), EventCommentsLength);

    // Dated notes alone still make a history.
    const QString other = InsertRow(f.db(), QStringLiteral("Houses"), {});
    InsertRow(f.db(), QStringLiteral("CSVNotes"), {{"HouseGUID", other}, {"DateTime", QDateTime(QDate(2026, 1, 1), QTime(9, 0))},
                                                   {"Comments", QStringLiteral("Only a note")}});
    // Loads into the table that still holds the first house's rows, so a count of 1 also shows
    // that loading replaces the old contents.
    LoadEventHistory(f.db(), TEventHistoryKind::Property, other, t);
    QCOMPARE(t.RecordCount(), 1);
    QCOMPARE(t.FieldByName(QStringLiteral("EString")).AsString(), QStringLiteral("Note"));
}

void TestEventHistory::applicantHistory()
{
    // No applicant name is given: this side of the history shows the address, which comes from the
    // Houses row.
    event({{"ProspGUID", liveProsp}, {"HouseGUID", house}, {"EventType", 1}, {"Date", QDate(2026, 3, 2)},
           {"Time", QTime(10, 0)}, {"Comments", QStringLiteral("liked it")}});
    // A letter without a comment or a house has nothing to show and is left out, as is the type 14
    // event after it.
    event({{"ProspGUID", liveProsp}, {"EventType", 13}, {"Date", QDate(2026, 3, 3)}, {"Time", QTime(9, 0)}});
    event({{"ProspGUID", liveProsp}, {"EventType", 14}, {"Date", QDate(2026, 3, 3)}, {"Time", QTime(9, 0)}});
    event({{"ProspGUID", liveProsp}, {"EventType", 13}, {"Date", QDate(2026, 3, 4)}, {"Time", QTime(9, 0)},
           {"Comments", QStringLiteral("Welcome letter")}});
    // An archive event is the exception: it is listed even with an empty text, as "Archive|" in
    // the expected list.
    event({{"ProspGUID", liveProsp}, {"EventType", 50}, {"Date", QDate(2026, 3, 1)}, {"Time", QTime(9, 0)}});
    // Belongs to the other applicant and must not appear.
    event({{"ProspGUID", archivedProsp}, {"EventType", 50}, {"Date", QDate(2026, 3, 1)}, {"Comments", QStringLiteral("x")}});
    TMemTable t;
    LoadEventHistory(f.db(), TEventHistoryKind::Applicant, liveProsp, t);
    QStringList got;
    for (t.First(); !t.Eof(); t.Next())
        got << t.FieldByName(QStringLiteral("EString")).AsString() + QLatin1Char('|') +
                   t.FieldByName(QStringLiteral("Combined")).AsString();
    QCOMPARE(got, (QStringList{"Archive|", "Viewing|1 Mill Lane, Hollowmere liked it", "Letter|Welcome letter"}));
}

void TestEventHistory::filtersAndPrint()
{
    // The only event with initials "AB" and the only one in March. Its comment is long enough to
    // wrap over several lines, which the row height check below needs.
    event({{"HouseGUID", house}, {"EventType", 1}, {"Date", QDate(2026, 3, 2)}, {"Time", QTime(10, 0)},
           {"ProspName", QStringLiteral("Mr New")}, {"Comments", QStringLiteral("Liked the garden and the light in the kitchen; asked about the school catchment, "
                                         "parking for two cars and whether the vendor would leave the curtains. Will call "
                                         "back after a second look with her partner on Saturday.")},
           {"Initials", QStringLiteral("AB")}});
    event({{"HouseGUID", house}, {"EventType", 3}, {"Date", QDate(2026, 2, 1)}, {"Time", QTime(9, 0)},
           {"Comments", QStringLiteral("Price reduced to £250,000")}});
    event({{"HouseGUID", house}, {"EventType", 16}, {"Date", QDate(2026, 2, 9)}, {"Time", QTime(9, 0)},
           {"Comments", QStringLiteral("Status Available")}});
    TEventHistoryForm form(f.mainWindow(), TEventHistoryKind::Property, house, QStringLiteral("1 Mill Lane, Hollowmere"));
    // A fixed width keeps the wrapping of the long comment, and so its row height, under control.
    form.resize(1024, 500);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.gEvents()->FooterText(QStringLiteral("Combined")), QStringLiteral("3 Events"));
    QCOMPARE(shown(form, QStringLiteral("EString")), (QStringList{"Price", "Status", "Viewing"}));

    // The months, initials and types offered, and each filter.
    QCOMPARE(form.cbMonth->count(), 4); // (All), (None), February and March 2026
    QCOMPARE(form.cbMonth->itemText(2), QStringLiteral("February 2026"));
    // Entries 0 and 1 are "(All)" and "(None)", so the months start at 2, the earliest first.
    form.cbMonth->setCurrentIndex(2);
    QCOMPARE(shown(form, QStringLiteral("EString")), (QStringList{"Price", "Status"}));
    // The month filter stays on, so the filters add up: February leaves Price and Status, both by
    // JB, and the type then leaves Status alone.
    form.cbInitials->setCurrentIndex(form.cbInitials->findText(QStringLiteral("JB")));
    form.cbType->setCurrentIndex(form.cbType->findText(QStringLiteral("Status")));
    QCOMPARE(shown(form, QStringLiteral("EString")), QStringList{"Status"});
    // The footer counts the rows shown, not those loaded, and uses the plural even for one.
    QCOMPARE(form.gEvents()->FooterText(QStringLiteral("Combined")), QStringLiteral("1 Events"));
    // "(None)" empties the list; "(All)" everywhere shows every row again.
    for (QComboBox* box : {form.cbMonth, form.cbInitials, form.cbType}) {
        box->setCurrentIndex(1);
        QVERIFY2(shown(form, QStringLiteral("EString")).isEmpty(), qPrintable(box->objectName()));
        // Put back before the next box is tried; otherwise the list would stay empty because of
        // this box and the next check would prove nothing.
        box->setCurrentIndex(0);
    }
    form.cbMonth->setCurrentIndex(0);
    form.cbInitials->setCurrentIndex(0);
    form.cbType->setCurrentIndex(0);
    QCOMPARE(shown(form, QStringLiteral("EString")).size(), 3);

    // Grouped by month, each month counts its events.
    form.gEvents()->GroupBy(QStringLiteral("Date"));
    // Rows inside a collapsed group have no visible rectangle, so the heights below can only be
    // measured once the groups are open.
    form.gEvents()->ExpandAll();
    // Group 0 is February, with the price and the status event.
    QCOMPARE(form.gEvents()->GroupSummaryText(0, QStringLiteral("Combined")), QStringLiteral("2 Events"));
    // The long comment is shown whole: its row grows.
    QTreeView* view = form.gEvents()->View();
    // In the grouped view the top level holds the months and the events are their children, so
    // March is row 1 and the viewing is its first child.
    const QModelIndex march = view->model()->index(1, 0);
    const QModelIndex viewing = view->model()->index(0, 5, march);
    // Compares with the first February event, whose comment is short. More than twice its height
    // means that the text really wraps and is not cut off.
    QVERIFY(view->visualRect(viewing).height() > 2 * view->visualRect(view->model()->index(0, 5, view->model()->index(0, 0))).height());
    QVERIFY(SaveShot(form.grab().toImage(), QStringLiteral("applicants/event-history")));

    // Printed through the report engine, with the address under the heading.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("events.pdf"));
    form.Print(report::TDeviceType::PDF, pdf);
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A PDF starts with these five bytes, so this shows that a real document was written, though
    // not what is in it.
    QVERIFY(file.read(5) == "%PDF-");
}

void TestEventHistory::doubleClickOpensTheApplicant()
{
    // The four dates fix the rows the clicks below hit: archived applicant, live applicant, no
    // applicant, and an applicant key that matches no record.
    event({{"HouseGUID", house}, {"EventType", 1}, {"Date", QDate(2026, 3, 1)}, {"ProspGUID", archivedProsp},
           {"ProspName", QStringLiteral("Old")}});
    event({{"HouseGUID", house}, {"EventType", 1}, {"Date", QDate(2026, 3, 2)}, {"ProspGUID", liveProsp},
           {"ProspName", QStringLiteral("New")}});
    event({{"HouseGUID", house}, {"EventType", 3}, {"Date", QDate(2026, 3, 3)}, {"Comments", QStringLiteral("No one")}});
    event({{"HouseGUID", house}, {"EventType", 1}, {"Date", QDate(2026, 3, 4)}, {"ProspGUID", NewGuid()},
           {"ProspName", QStringLiteral("Gone")}});
    QList<TApplicantsRequest> opened;
    // Takes the place of the real applicants window: it records the request and opens nothing, so
    // the test sees only what was asked for.
    ModuleRegistry::instance().add<TApplicantsRequest>([&opened](const TApplicantsRequest& r) -> QWidget* {
        opened << r;
        return nullptr;
    });
    TEventHistoryForm form(f.mainWindow(), TEventHistoryKind::Property, house, QString());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTreeView* view = form.gEvents()->View();
    auto dbl = [view](int row) {
        const QModelIndex cell = view->model()->index(row, 1);
        // Makes the row current before the clicks, so the form works on the event under the mouse.
        view->setCurrentIndex(cell);
        // A double-click is a press, a release, then the second press.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    };
    for (int row = 0; row < 4; ++row)
        dbl(row);
    QCOMPARE(opened.size(), 2); // the event without applicant, and the one whose applicant is gone, only beep
    QCOMPARE(opened[0].applicantGUID, archivedProsp);
    // Only the applicant was created as archived; the event does not say so. The form has to look
    // the flag up to open the right list.
    QVERIFY(opened[0].archived);
    QCOMPARE(opened[1].applicantGUID, liveProsp);
    QVERIFY(!opened[1].archived);

    // An applicant's history does not jump.
    TEventHistoryForm mine(f.mainWindow(), TEventHistoryKind::Applicant, liveProsp, QString());
    // Called directly and not by mouse, so this shows that the method itself declines for an
    // applicant's history. The count stays at 2.
    mine.OpenEventApplicant();
    QCOMPARE(opened.size(), 2);
}

void TestEventHistory::openedThroughTheRegistry()
{
    // Registers the real modules, as cleanup() empties the registry after every test.
    RegisterApplicantsModules();
    event({{"HouseGUID", house}, {"ProspGUID", liveProsp}, {"EventType", 11}, {"Date", QDate(2026, 3, 1)},
           {"ProspName", QStringLiteral("New")}, {"Comments", QStringLiteral("£240,000")}});
    // The request names an applicant and no house, which is what selects the applicant's kind of
    // history. The test owns the window returned.
    std::unique_ptr<QWidget> w(ModuleRegistry::instance().open(
        TEventHistoryRequest{.owner = f.mainWindow(), .caption = QStringLiteral("Events - New"), .prospGUID = liveProsp,
                             .prospNameAndAddress = QStringLiteral("New, 1 High Street")}));
    // Gives null both when nothing was opened and when the window is of another class.
    auto* form = qobject_cast<TEventHistoryForm*>(w.get());
    QVERIFY(form);
    QCOMPARE(form->Kind(), TEventHistoryKind::Applicant);
    QCOMPARE(form->windowTitle(), QStringLiteral("Events - New"));
    QCOMPARE(form->HeaderLine(), QStringLiteral("New, 1 High Street"));
    // Seen from the applicant, the offer shows the property's address before the comment.
    QCOMPARE(shown(*form, QStringLiteral("Combined")), QStringList{"1 Mill Lane, Hollowmere £240,000"});
    // The unique_ptr owns the window, so closing it must not delete it as well.
    w->setAttribute(Qt::WA_DeleteOnClose, false);

    // With a house and no applicant the same request type opens a property's history.
    std::unique_ptr<QWidget> p(ModuleRegistry::instance().open(
        TEventHistoryRequest{.owner = f.mainWindow(), .houseGUID = house, .houseAddress = QStringLiteral("1 Mill Lane")}));
    auto* houseForm = qobject_cast<TEventHistoryForm*>(p.get());
    QVERIFY(houseForm);
    QCOMPARE(houseForm->Kind(), TEventHistoryKind::Property);
    // The same offer seen from the house: now the applicant's name stands before the comment.
    QCOMPARE(shown(*houseForm, QStringLiteral("Combined")), QStringList{"New £240,000"});
    p->setAttribute(Qt::WA_DeleteOnClose, false);
}

QTEST_MAIN(TestEventHistory)
#include "tst_eventhistory.moc"
