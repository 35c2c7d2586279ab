#include "Catalogue.h"
#include "DataFolder.h"
#include "Database.h"
#include "OlderDatabase.h"
#include "PasswordHash.h"
#include "Sql.h"
#include "TDBWithSession.h"
#include "TestDb.h"
#include "CaptureFlag.h"
#include "Triggers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <functional>

using namespace hlm;
using namespace hlm::test;

namespace {

constexpr int kEvents = 200000;

// An older database of a branch of two: the parent tables with their per-row
// columns, rows linked by reference texts, the old classifications and the
// events with their sales notes.
void makeFixture(const TestDb& tdb)
{
    tdb.activate();
    {
        TDBWithSession s;
        QSqlDatabase& db = s.db();
        sql::Transaction tx(db);
        makeOlderDatabase(db);
        addReferenceLayout(db);
        addOlderEvents(db, kEvents);
        tx.commit();
    }
    TDBWithSession::clearPool();
    if (tdb.engine() != Engine::PostgreSQL)
        return;
    QFile f(connectionSettingsFile(tdb.folder()));
    QVERIFY(f.open(QIODevice::WriteOnly));
    const ConnectionSettings& c = tdb.settings();
    f.write(QStringLiteral("[Database]\nEngine=PostgreSQL\nHost=%1\nPort=%2\nName=%3\nUser=%4\n")
                .arg(c.host).arg(c.port).arg(c.databaseName, c.userName).toUtf8());
}

QProcess* startUpdate(const QString& folder)
{
    auto* p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p->setProcessEnvironment(env);
    p->setStandardOutputFile(QProcess::nullDevice());
    p->start(QStringLiteral(HLM_UPDATE_BINARY), {QStringLiteral("--data"), folder});
    return p;
}

// The whole run, to its end.
bool runToEnd(const QString& folder, QString& error)
{
    std::unique_ptr<QProcess> p(startUpdate(folder));
    if (!p->waitForFinished(120000) || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) {
        error = QString::fromUtf8(p->readAllStandardError());
        return false;
    }
    return true;
}

// A value as the same text on both engines. Values that legitimately differ from
// one run to the next are replaced by a mark: keys made by the run (a braced GUID
// that is not one of the fixture's, whose keys all begin with a digit block of
// repeated characters), and times of the run (any time stamp on or after the day
// the test began; the fixture's are all older).
QString normalised(const QVariant& v, const QDate& runDay)
{
    if (v.isNull())
        return QStringLiteral("null");
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    QString text = v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                   : v.typeId() == QMetaType::QDate   ? v.toDate().toString(QStringLiteral("yyyy-MM-dd"))
                                                      : v.toString();
    static const QRegularExpression guid(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    static const QRegularExpression fixtureGuid(QStringLiteral("^\\{(1{8}|2{8}|3{8}|4{8}|5{8}|6{8}|7{8}|8{8}|9{8}|E{8})-"));
    if (guid.match(text).hasMatch() && !fixtureGuid.match(text).hasMatch())
        return QStringLiteral("<new key>");
    // Password hashes carry a salt of their own run; their checks are elsewhere.
    if (text.startsWith(QLatin1String("$argon2id$")))
        return QStringLiteral("<password hash>");
    static const QRegularExpression stamp(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})([ T]\\d{2}:\\d{2}(:\\d{2})?)?"));
    const QRegularExpressionMatch m = stamp.match(text);
    if (m.hasMatch() && QDate::fromString(m.captured(1), Qt::ISODate) >= runDay)
        return QStringLiteral("<time of the run>");
    return text;
}

struct TableDump {
    qsizetype rows = 0;
    QByteArray hash;       // of the sorted rows
    QStringList sample;    // the first rows, to show a difference
};

// Every table of the database, its rows sorted, as comparable text. On
// PostgreSQL a counter column is left out: a sequence is not transactional, so
// the numbers a cut run drew are gone for good and later rows get higher ones.
QMap<QString, TableDump> dumpDatabase(const TestDb& tdb, const QDate& runDay)
{
    tdb.activate();
    QMap<QString, TableDump> out;
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    const bool pg = tdb.engine() == Engine::PostgreSQL;
    QStringList tables;
    QSqlQuery q = sql::exec(db, pg ? QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                                    "table_schema = current_schema() AND table_type = 'BASE TABLE'")
                                   : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                    "AND name NOT LIKE 'sqlite_%'"));
    while (q.next())
        tables << q.value(0).toString();
    q.finish();
    for (const QString& table : tables) {
        QStringList skipped;
        if (pg) {
            if (const TableDef* def = Catalogue::builtIn().find(table)) {
                for (const ColumnDef& c : def->columns)
                    if (c.type == ColumnType::AutoInc)
                        skipped << c.name.toLower();
            }
        }
        QStringList rows;
        QSqlQuery r = sql::exec(db, QStringLiteral("SELECT * FROM \"%1\"").arg(table));
        while (r.next()) {
            QStringList values;
            const QSqlRecord rec = r.record();
            for (int i = 0; i < rec.count(); ++i) {
                if (!skipped.contains(rec.fieldName(i).toLower()))
                    values << rec.fieldName(i).toLower() + QLatin1Char('=') + normalised(r.value(i), runDay);
            }
            rows << values.join(QLatin1Char('|'));
        }
        rows.sort();
        TableDump d;
        d.rows = rows.size();
        d.hash = QCryptographicHash::hash(rows.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha1);
        d.sample = rows.mid(0, 3);
        out.insert(table.toLower(), d);
    }
    // Links to keys the run made, which the marks above hide.
    TableDump links;
    QSqlQuery l = sql::exec(db, QStringLiteral("SELECT h.HouseRef, p.Mnem FROM Houses h LEFT JOIN PLBranches p "
                                               "ON p.\"GUID\" = h.PipelineGUID ORDER BY h.HouseRef"));
    while (l.next())
        links.sample << l.value(0).toString() + QLatin1Char('|') + l.value(1).toString();
    links.rows = links.sample.size();
    links.hash = links.sample.join(QLatin1Char('\n')).toUtf8();
    out.insert(QStringLiteral("(pipeline links)"), links);
    TableDump triggers;
    triggers.sample = CaptureTriggerNames(db);
    triggers.rows = triggers.sample.size();
    triggers.hash = triggers.sample.join(QLatin1Char('\n')).toUtf8();
    out.insert(QStringLiteral("(capture triggers)"), triggers);
    return out;
}

} // namespace

class TstUpdateKill : public QObject {
    Q_OBJECT

private slots:
    void killedRunsFinishAsAnUncutRun();
    void killsAmongTheTriggersLoseNoCapture();
};

// The older database is upgraded once without a stop, and once with the run killed
// (SIGKILL) at spread moments of the run, each kill followed by a new run, then a
// last run to its end. Both databases must be the same, table by table.
void TstUpdateKill::killedRunsFinishAsAnUncutRun()
{
    QElapsedTimer total;
    total.start();
    const QDate runDay = QDate::currentDate();
    HLM_REQUIRE_TESTDB(reference);
    TestDb cut;
    QVERIFY2(cut.available(), qPrintable(cut.skipReason()));
    makeFixture(reference);
    makeFixture(cut);

    QElapsedTimer timer;
    timer.start();
    QString error;
    QVERIFY2(runToEnd(reference.folder(), error), qPrintable(error));
    const qint64 uncut = timer.elapsed();

    // Kills at the moments where a cut would hurt most, found by the run's own
    // log lines (polled every millisecond): inside the restructure of the 200,000
    // events, inside the creation and first fill of the tables filled once, and
    // among the triggers; then kills spread over the length of an uncut run. Each
    // killed run is followed by the next, which carries on from what it left.
    const QStringList lines{QStringLiteral("  Creating Offers HouseGUID"), QStringLiteral("Pre-Processing Clients"),
                            QStringLiteral("Restructuring Events Table"), QStringLiteral("Creating Table ProspectsSC"),
                            QStringLiteral("Creating Table SalesNotes"),  QStringLiteral("Creating Table PLBranches"),
                            QStringLiteral("Creating Database Triggers")};
    const QList<double> moments{0.1, 0.3, 0.5, 0.7, 0.9};
    int kills = 0;
    auto killWhen = [&](const std::function<bool()>& now) {
        std::unique_ptr<QProcess> p(startUpdate(cut.folder()));
        QVERIFY(p->waitForStarted());
        while (!p->waitForFinished(1)) {
            if (now()) {
                p->kill();
                p->waitForFinished();
                ++kills;
                return;
            }
        }
        QCOMPARE(p->exitCode(), 0);
    };
    const QString log = QDir(cut.folder()).filePath(QStringLiteral("Update.Log"));
    for (const QString& line : lines) {
        killWhen([&] {
            QFile f(log);
            return f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).contains(line);
        });
    }
    for (double at : moments) {
        QElapsedTimer since;
        since.start();
        killWhen([&] { return since.elapsed() >= qint64(uncut * at); });
    }
    QVERIFY2(runToEnd(cut.folder(), error), qPrintable(error));
    qInfo("uncut run %lld ms, %d kills, whole test %lld ms", uncut, kills, total.elapsed());
    QVERIFY2(kills >= lines.size(), "too few runs were cut");

    const QMap<QString, TableDump> expected = dumpDatabase(reference, runDay);
    const QMap<QString, TableDump> actual = dumpDatabase(cut, runDay);
    QCOMPARE(actual.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const TableDump& a = actual.value(it.key());
        QVERIFY2(a.rows == it->rows && a.hash == it->hash,
                 qPrintable(QStringLiteral("%1: %2 rows, expected %3\n  %4\nexpected\n  %5")
                                .arg(it.key()).arg(a.rows).arg(it->rows)
                                .arg(a.sample.join(QStringLiteral("\n  ")), it->sample.join(QStringLiteral("\n  ")))));
    }
    QCOMPARE(expected.value(QStringLiteral("salesnotes")).rows, qsizetype(kEvents / 50 + 1));
    // No password is left in the clear, however often the run was cut.
    for (const TestDb* tdb : {&reference, &cut}) {
        tdb->activate();
        TDBWithSession s;
        const QString stored = sql::scalar(s.db(), QStringLiteral("SELECT Password FROM Users WHERE \"GUID\" = ?"),
                                           {kUserJBOther}).toString();
        QVERIFY(VerifyPassword(QStringLiteral("clear 'text'"), stored));
    }
    QCOMPARE(expected.value(QStringLiteral("(pipeline links)")).sample,
             QStringList({QStringLiteral("ABC0000057|ABC"), QStringLiteral("DEF0000003|")}));
    // The other branches are told this branch's references once, however often
    // the run was cut around the rebuild of Houses.
    TDBWithSession s;
    QCOMPARE(sql::scalar(s.db(), QStringLiteral("SELECT COUNT(*) FROM SyncLocal L JOIN Houses H ON H.\"GUID\" = L.\"GUID\" "
                                                "WHERE L.TableName = 'Houses' AND L.FieldName = 'HouseRef' "
                                                "AND H.HouseRef LIKE 'ABC%'")).toInt(),
             1);
    QCOMPARE(sql::scalar(s.db(), QStringLiteral("SELECT COUNT(*) FROM SyncLocal WHERE TableName = 'Houses' "
                                                "AND FieldName = 'HouseRef'")).toInt(),
             1);
}

// A database of two branches, upgraded once, is upgraded again with the run
// killed at spread moments of dropping and of making the triggers. After each
// kill every captured table still has its triggers, or none has and the
// start-up check says so; after the next run every one has them again, and
// a change to a client is queued for the other branch.
void TstUpdateKill::killsAmongTheTriggersLoseNoCapture()
{
    HLM_REQUIRE_TESTDB(tdb);
    if (tdb.engine() == Engine::PostgreSQL) {
        QFile f(connectionSettingsFile(tdb.folder()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        const ConnectionSettings& c = tdb.settings();
        f.write(QStringLiteral("[Database]\nEngine=PostgreSQL\nHost=%1\nPort=%2\nName=%3\nUser=%4\n")
                    .arg(c.host).arg(c.port).arg(c.databaseName, c.userName).toUtf8());
    }
    QString error;
    {
        std::unique_ptr<QProcess> p(new QProcess);
        p->setStandardOutputFile(QProcess::nullDevice());
        p->start(QStringLiteral(HLM_UPDATE_BINARY), {QStringLiteral("INSTALL"), QStringLiteral("--data"), tdb.folder()});
        QVERIFY(p->waitForFinished(120000) && p->exitCode() == 0);
    }
    tdb.activate();
    {
        TDBWithSession s;
        sql::exec(s.db(), QStringLiteral("INSERT INTO Branches (Mnem, BranchName, ThisBranch) VALUES ('ABC', 'Abbey', ?)"), {true});
        sql::exec(s.db(), QStringLiteral("INSERT INTO Branches (Mnem, BranchName, ThisBranch) VALUES ('DEF', 'Dene', ?)"), {false});
        sql::exec(s.db(), QStringLiteral("INSERT INTO Clients (\"GUID\", Surname) VALUES ('{11111111-1111-1111-1111-111111111111}', 'Kay')"));
    }
    TDBWithSession::clearPool();
    QVERIFY2(runToEnd(tdb.folder(), error), qPrintable(error));
    const auto missing = [] {
        TDBWithSession s;
        return TablesMissingCapture(s.db());
    };
    QCOMPARE(missing(), QStringList());
    {
        TDBWithSession s;
        QVERIFY(ConfiguredCaptureTables(s.db()).contains(QStringLiteral("Clients")));
    }

    const QString log = QDir(tdb.folder()).filePath(QStringLiteral("Update.Log"));
    const auto logged = [&log](const QString& line) {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).contains(line);
    };
    int kills = 0;
    int holes = 0;
    // Whatever the kill left: dropped or made all at once, never some tables
    // captured and others not, and the start-up check says which.
    const auto allOrNone = [&holes] {
        TDBWithSession::clearPool();
        TDBWithSession s;
        const QStringList gone = TablesMissingCapture(s.db());
        QCOMPARE(CaptureTriggersInPlace(s.db()), gone.isEmpty());
        QVERIFY2(gone.isEmpty() || gone.size() == ConfiguredCaptureTables(s.db()).size(),
                 qPrintable(gone.join(QLatin1Char(' '))));
        holes += gone.isEmpty() ? 0 : 1;
    };
    if (tdb.engine() == Engine::PostgreSQL) {
        // A kill right in the middle of the drops: a reader of Clients holds the
        // run at that table's trigger, after the tables before it.
        {
        TDBWithSession reader;
        sql::exec(reader.db(), QStringLiteral("BEGIN"));
        sql::exec(reader.db(), QStringLiteral("LOCK TABLE Clients IN ACCESS SHARE MODE"));
        std::unique_ptr<QProcess> p(startUpdate(tdb.folder()));
        // Read outside the reader's transaction, which sees one snapshot of the activity.
        TDBWithSession watcher;
        const auto waiting = [&watcher] {
            return sql::scalar(watcher.db(), QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                                           "current_database() AND wait_event_type = 'Lock'")).toInt() > 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(waiting(), 30000);
        p->kill();
        p->waitForFinished();
        ++kills;
        sql::exec(reader.db(), QStringLiteral("ROLLBACK"));
        // The server ends the killed run's session once it finds the client gone.
        QTRY_VERIFY_WITH_TIMEOUT(sql::scalar(watcher.db(), QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                                                         "current_database() AND pid <> pg_backend_pid() AND state = 'active'")).toInt() == 0,
                                 30000);
        }
        allOrNone();
        QVERIFY2(runToEnd(tdb.folder(), error), qPrintable(error));
        QCOMPARE(missing(), QStringList());
    }
    for (const QString& step : {QStringLiteral("Dropping Triggers"), QStringLiteral("Creating Database Triggers")}) {
        for (int delayMs : {0, 3, 10, 30, 100, 300}) {
            std::unique_ptr<QProcess> p(startUpdate(tdb.folder()));
            QVERIFY(p->waitForStarted());
            QElapsedTimer since;
            bool seen = false;
            while (!p->waitForFinished(1)) {
                if (!seen && logged(step)) {
                    seen = true;
                    since.start();
                }
                if (seen && since.elapsed() >= delayMs) {
                    p->kill();
                    p->waitForFinished();
                    ++kills;
                    break;
                }
            }
            allOrNone();
            QVERIFY2(runToEnd(tdb.folder(), error), qPrintable(error));
            QCOMPARE(missing(), QStringList());
            // As the program writes: with the capture flag on.
            TDBWithSession capturing;
            SetCaptureFlag(capturing.db(), true);
            const int before = sql::scalar(capturing.db(), QStringLiteral("SELECT COUNT(*) FROM SyncLocal WHERE TableName = 'Clients'")).toInt();
            sql::exec(capturing.db(), QStringLiteral("UPDATE Clients SET Surname = ? WHERE \"GUID\" = '{11111111-1111-1111-1111-111111111111}'"),
                      {QStringLiteral("Kay %1 %2").arg(kills).arg(delayMs)});
            QVERIFY(sql::scalar(capturing.db(), QStringLiteral("SELECT COUNT(*) FROM SyncLocal WHERE TableName = 'Clients'")).toInt() > before);
            SetCaptureFlag(capturing.db(), false);
        }
    }
    qInfo("%d kills, %d left triggers missing until the next run", kills, holes);
    QVERIFY(kills > 0);
}

QTEST_GUILESS_MAIN(TstUpdateKill)
#include "tst_updatekill.moc"
