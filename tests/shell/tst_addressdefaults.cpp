/*
 * Drives the address dialog against a test database and checks that the button beside the town and
 * country combos turns typed text into a stored default. One session is opened before the test and
 * reaches the form through a callback, so a click can be followed from the edit line to the pick
 * list, the combo and the DefAddresses table. The order matters: the two accepted defaults must be
 * stored before the over-long town is tried, because the last count expects to find just those
 * two.
 */
#include "AddressFrm.h"
#include "ColumnWidths.h"
#include "Dataset.h"
#include "DialogRunner.h"
#include "HWMisc.h"
#include "PickLists.h"
#include "ShellFixture.h"
#include "Sql.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

using namespace hlm;

// The administrator's button beside a combo stores the typed text as a new default.
class TstAddressDefaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void addDefaults();

private:
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
};

void TstAddressDefaults::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
}

void TstAddressDefaults::addDefaults()
{
    TPickList towns(QStringLiteral("DefTownCombo"), TPickKind::TextList);
    TPickList countries(QStringLiteral("DefCountryCombo"), TPickKind::TextList);
    towns.Add(QStringLiteral("Kingsbridge"), QStringLiteral("Kingsbridge"));
    TAddressFormSettings s;
    s.AdminAccessRights = 1;
    s.Towns = &towns;
    s.Countries = &countries;
    QSqlDatabase& db = m_session->db();
    // The lambda refers to the session's database, which outlives both forms in this test. The
    // type it passes on ends up in AddressType: 1 for the town and 3 for the country below.
    s.StoreDefault = [&db](int type, const QString& text) { InsertAddressDefault(db, type, text); };
    TAddressForm form(nullptr, s);
    QVERIFY(form.btnAddTown && form.btnAddCountry);

    // Enabled only for a new text of 3 characters (2 for a country).
    QTest::keyClicks(form.cbTown->lineEdit(), QStringLiteral("kingsbridge"));
    // Differs from the stored "Kingsbridge" only in case, so it does not count as new.
    QVERIFY(!form.btnAddTown->isEnabled());
    form.cbTown->setEditText(QStringLiteral("Ab"));
    QVERIFY(!form.btnAddTown->isEnabled());
    form.cbTown->setEditText(QStringLiteral("Salcombe's"));
    QVERIFY(form.btnAddTown->isEnabled());
    form.cbCountry->setEditText(QStringLiteral("Fr"));
    QVERIFY(form.btnAddCountry->isEnabled());

    form.btnAddTown->click();
    form.btnAddCountry->click();
    QVERIFY(!form.btnAddTown->isEnabled());
    QCOMPARE(towns.Descriptions(), QStringList({"Kingsbridge", "Salcombe's"}));
    QCOMPARE(form.cbTown->findText(QStringLiteral("Salcombe's")), 1);
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT AddressType, DefAddress FROM DefAddresses ORDER BY AddressType"));
    QStringList stored;
    while (q.next())
        stored << q.value(0).toString() + ':' + q.value(1).toString();
    QCOMPARE(stored, QStringList({"1:Salcombe's", "3:Fr"}));

    // A town the address line holds but the default list does not is refused
    // with the program's words, before the database sees it.
    const int width = CatalogueTextWidth(QStringLiteral("DefAddresses"), QStringLiteral("DefAddress"));
    // The refusal needs a text that fits the edit line but not the column. With an edit line no
    // longer than the column, Qt would cut the text and the message would never come.
    QVERIFY(width > 0 && width < form.cbTown->lineEdit()->maxLength());
    form.cbTown->setEditText(QString(width + 1, QLatin1Char('w')));
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    form.btnAddTown->click();
    QCOMPARE(runner.faults(), 0);
    QVERIFY(runner.seen().value(0).text.contains(TextTooLongMessage(QStringLiteral("Town"), width)));
    QCOMPARE(sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM DefAddresses")).toInt(), 2);

    // Users without administrator rights get no such button.
    s.AdminAccessRights = 0;
    TAddressForm plain(nullptr, s);
    QVERIFY(!plain.btnAddTown);
}

QTEST_MAIN(TstAddressDefaults)
#include "tst_addressdefaults.moc"
