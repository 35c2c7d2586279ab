/*
 * Checks address labels from the SQL that composes one address to the finished PDF, which is read
 * back as text with pdftotext. A single database, filled before the first case, serves the whole
 * class, and the number in a surname decides what that client's label holds, so expectations
 * elsewhere depend on the rows inserted there. The printing cases build a label form, set its
 * device and output file, generate, and then compare the returned count with what the PDF shows.
 * Others cover empty lists, an unknown kind, the module registry and the JSON form of the layout.
 */
#include "letters/LabelFrm.h"
#include "letters/api/LetterWindows.h"
#include "letters/api/LettersModules.h"
#include "platform/db/Sql.h"
#include "shell/common/ModuleRegistry.h"
#include "ShellFixture.h"
#include "Shots.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;
using namespace hlm::letters;
using hlm::test::InsertRow;

namespace {

// The surnames on each page of the PDF, as read across and then down.
QList<QStringList> surnamesByPage(const QString& pdf)
{
    // Relies on -layout, which keeps labels standing side by side on one text line, so matching
    // from start to end reads each row across before the next one down.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // False when the tool cannot start or takes over 30 seconds; the empty result then fails the
    // comparison in the caller.
    if (!p.waitForFinished(30000))
        return {};
    QList<QStringList> pages;
    static const QRegularExpression surname(QStringLiteral("Surname\\d\\d"));
    // pdftotext ends a page with a form feed, so splitting leaves an empty last piece. The
    // isEmpty() check below drops it, along with any page that has no surname.
    for (const QString& page : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'))) {
        QStringList names;
        for (auto it = surname.globalMatch(page); it.hasNext();)
            names << it.next().captured(0);
        if (!names.isEmpty())
            pages << names;
    }
    return pages;
}

// Leaves out -layout, since callers only search for phrases. Failure gives an empty string, which
// satisfies a "does not contain" check, so pair such a check with a positive one.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    return p.waitForFinished(30000) ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

} // namespace

class TstLabels : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void addressText_data();
    void addressText();
    void kinds_data();
    void kinds();
    void twentyTwoLabelsOnTwoSheets();
    void emptyListPrintsNothing();
    void layoutKeepsItsColumns();

private:
    QSqlDatabase& db() { return m_session->db(); }
    // Declared before the session so that the session is destroyed first, the same order as in
    // cleanupTestCase().
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    QMap<int, QString> m_clients; // by surname number
    QString m_house, m_prospA, m_prospB;
};

void TstLabels::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    // Inserted out of order: the labels come in surname order all the same.
    for (int n : {7, 22, 1, 15, 3, 9, 11, 2, 20, 5, 13, 18, 4, 6, 8, 10, 12, 14, 16, 17, 19, 21}) {
        // Padding to two digits makes text order equal number order (7 becomes Surname07) and
        // suits the two-digit pattern in surnamesByPage().
        QVariantMap row{{"Surname", QStringLiteral("Surname%1").arg(n, 2, 10, QLatin1Char('0'))},
                        {"Address", QStringLiteral("%1 High Street\nHollowmere").arg(n)}};
        // Client 3 alone lacks these columns, for the address case without salutation or initials.
        if (n != 3) {
            row.insert("Salutation", "Mr");
            row.insert("Initials", "A");
        }
        // Odd numbers get a company: 21 has one, 22 has none.
        if (n % 2 == 1)
            row.insert("Company", QStringLiteral("Company %1").arg(n));
        m_clients.insert(n, InsertRow(db(), "Clients", row));
    }
    m_house = InsertRow(db(), "Houses", {{"HouseRef", "HOL0000001"}});
    // Client 9 goes in before client 4, yet kinds() expects 04 before 09.
    InsertRow(db(), "Vendors", {{"HouseGUID", m_house}, {"ClientGUID", m_clients[9]}});
    InsertRow(db(), "Vendors", {{"HouseGUID", m_house}, {"ClientGUID", m_clients[4]}});
    m_prospA = InsertRow(db(), "Prospects", {{"ClientGUID", m_clients[20]}});
    m_prospB = InsertRow(db(), "Prospects", {{"ClientGUID", m_clients[2]}});
}

void TstLabels::cleanupTestCase()
{
    m_session.reset();
    m_tdb.reset();
}

void TstLabels::addressText_data()
{
    QTest::addColumn<int>("client");
    QTest::addColumn<QString>("text");
    QTest::newRow("with a company: three parts") << 1 << "Mr A Surname01\nCompany 1\n1 High Street\nHollowmere";
    QTest::newRow("without: two") << 2 << "Mr A Surname02\n2 High Street\nHollowmere";
    QTest::newRow("no salutation or initials") << 3 << "Surname03\nCompany 3\n3 High Street\nHollowmere";
}

void TstLabels::addressText()
{
    QFETCH(int, client);
    QFETCH(QString, text);
    const SqlFragment sql = LabelAddressSql(TLabelKind::Clients, {m_clients[client]});
    QCOMPARE(sql.params, QVariantList{m_clients[client]}); // bound, never spliced
    QVERIFY(!sql.text.contains(m_clients[client]));
    QCOMPARE(sql::scalar(db(), sql.text, sql.params).toString(), text);
}

void TstLabels::kinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("applicants") << "P" << QStringList{"Surname02", "Surname20"};
    QTest::newRow("vendors of a property") << "V" << QStringList{"Surname04", "Surname09"};
}

void TstLabels::kinds()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, names);
    // Applicants are chosen by prospect, vendors by house: the one house GUID must yield two
    // labels. The prospects are passed as 20 then 2, so the expected order cannot come from the
    // list.
    const QStringList guids = kind == QLatin1String("P") ? QStringList{m_prospA, m_prospB} : QStringList{m_house};
    QTemporaryDir dir;
    TLabelForm labels(nullptr, guids);
    labels.Report().DeviceType = report::TDeviceType::PDF;
    labels.Report().OutputFileName = dir.filePath(QStringLiteral("labels.pdf"));
    QCOMPARE(labels.GenerateReport(kind), int(names.size()));
    QCOMPARE(labels.Report().DocumentName(),
             QStringLiteral("Address Labels - ") + (kind == QLatin1String("P") ? "Applicants" : "Vendors"));
    QCOMPARE(surnamesByPage(labels.Report().OutputFileName), QList<QStringList>{names});
}

void TstLabels::twentyTwoLabelsOnTwoSheets()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
    TLabelForm labels(nullptr, m_clients.values());
    labels.Report().DeviceType = report::TDeviceType::PDF;
    labels.Report().OutputFileName = pdf;
    QCOMPARE(labels.GenerateReport(QStringLiteral("C")), 22);
    // Copied before the page checks, so the PDF is there to look at even when they fail.
    if (const QString shots = test::ShotFolder(); !shots.isEmpty())
        QFile::copy(pdf, QDir(shots).filePath(QStringLiteral("labels.pdf")));
    const QList<QStringList> pages = surnamesByPage(pdf);
    QCOMPARE(pages.size(), 2);
    QStringList first;
    // Three columns of seven rows fill the first sheet with 21 labels; the 22nd starts the next.
    for (int n = 1; n <= 21; ++n)
        first << QStringLiteral("Surname%1").arg(n, 2, 10, QLatin1Char('0'));
    QCOMPARE(pages[0], first);
    QCOMPARE(pages[1], QStringList{"Surname22"});
    const QString text = pdfText(pdf);
    // Finding Company 21 proves the text was read, which gives the absence of Company 22 its
    // meaning.
    QVERIFY(text.contains(QStringLiteral("Company 21")));
    QVERIFY(!text.contains(QStringLiteral("Company 22")));
}

void TstLabels::emptyListPrintsNothing()
{
    // An empty list never stands for "every applicant" or "every vendor".
    QTemporaryDir dir;
    for (const QString& kind : {QStringLiteral("C"), QStringLiteral("P"), QStringLiteral("V")}) {
        TLabelForm labels(nullptr, {});
        labels.Report().DeviceType = report::TDeviceType::PDF;
        labels.Report().OutputFileName = dir.filePath(kind + QStringLiteral(".pdf"));
        QCOMPARE(labels.GenerateReport(kind), 0);
        QVERIFY(!QFile::exists(labels.Report().OutputFileName));
    }
    // Through the registry, as the windows that list recipients ask for labels.
    RegisterLettersModules();
    // Holds only after RegisterLettersModules() has run.
    QVERIFY(ModuleRegistry::instance().has<TAddressLabelsRequest>());
    QCOMPARE(ModuleRegistry::instance().open(TAddressLabelsRequest{nullptr, {}, QStringLiteral("V")}), 0);
    TLabelForm labels(nullptr, {m_house});
    // The list is not empty here, so the zero result for empty lists cannot hide the unknown kind.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, labels.GenerateReport(QStringLiteral("X")));
}

void TstLabels::layoutKeepsItsColumns()
{
    const report::TReportTemplate layout = AddressLabelsLayout();
    const report::TReportTemplate back = report::TReportTemplate::fromJsonText(layout.toJsonText());
    QCOMPARE(back.columns, layout.columns);
    // Fixed numbers catch a change that both sides of the round trip would share. The outer
    // parentheses keep the commas from splitting the macro's arguments.
    QCOMPARE(back.columns.positions, (QList<double>{12, 79, 146}));
    QCOMPARE(back.margins, layout.margins);
}

QTEST_MAIN(TstLabels)
#include "tst_labels.moc"
