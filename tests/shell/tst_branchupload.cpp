/*
 * Runs the branch upload against an FTP stub on this machine and a full test database, then looks
 * at the log, the queue tables and the files that arrived. Captured edits wait in SyncLocal, move
 * to SyncDataUp, and go out in an archive named after the branch and the time; when a transfer
 * fails, rows stay behind for the next attempt. init() fixes the clock, empties the tables and
 * makes a new temporary folder before each test, so no test depends on another. Within a test, the
 * clock has to be moved on between two successful uploads.
 */
#include "BranchUpload.h"
#include "CaptureFlag.h"
#include "ChangeArchive.h"
#include "Clock.h"
#include "DialogRunner.h"
#include "FtpStub.h"
#include "HWMisc.h"
#include "ShellFixture.h"
#include "Sql.h"
#include "UKFormat.h"
#include "UploadFrm.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QPushButton>
#include <QtTest>

using namespace hlm;
using hlm::test::FtpStub;
using hlm::test::InsertRow;

namespace {

const QString Mnem = QStringLiteral("ABC");
const QDateTime Start(QDate(2026, 1, 16), QTime(9, 30, 0));
// The name carries the branch and the minute of Start: 16 January 2026 at 09:30 gives
// 20260116.0930. The case of the ending matters: a complete file ends in .Zip, while
// truncatedTransferKeepsRows finds one that was cut short still under .ZIP.
const QString ArchiveDone = QStringLiteral("v3ABC20260116.0930.Zip");

// Opens an archive with Python's own zip and SQLite modules, apart from this
// program's code: every entry with its compression and the rows of its table
// (blobs as base64).
QJsonObject readArchive(const QString& path)
{
    // The result comes back as one JSON object on standard output, keyed by entry name, so the
    // script must print nothing else there. Bytes have no form in JSON, hence the base64. The
    // folder it extracts to is removed even when reading fails.
    static const char* script = R"(
import base64, json, shutil, sqlite3, sys, tempfile, zipfile
out = {}
folder = tempfile.mkdtemp()
try:
    with zipfile.ZipFile(sys.argv[1]) as z:
        for info in z.infolist():
            c = sqlite3.connect(z.extract(info, folder))
            tables = [r[0] for r in c.execute("select name from sqlite_master where type='table'")]
            cur = c.execute('select * from "%s"' % tables[0])
            out[info.filename] = {
                "deflated": info.compress_type == zipfile.ZIP_DEFLATED,
                "tables": tables,
                "columns": [d[0] for d in cur.description],
                "rows": [[base64.b64encode(v).decode() if isinstance(v, bytes) else v for v in r] for r in cur],
            }
            c.close()
finally:
    shutil.rmtree(folder)
json.dump(out, sys.stdout)
)";
    QProcess python;
    python.start(test::systemPython(), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    // A failure or a run of more than 30 seconds is only logged here. The function then returns an
    // empty object, and it is the caller's checks on the content that fail.
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        qWarning() << python.readAllStandardError();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// A change row as "Table|GUID|Field|Action".
QString changeKey(const QVariant& table, const QVariant& guid, const QVariant& field, const QVariant& action)
{
    // Values from the database and from the archive's JSON give the same text, which is what
    // allows the two to be compared as sets. A null becomes an empty part, so a row without a
    // field name reads "Users|guid||F".
    return QStringList{table.toString(), guid.toString(), field.toString(), action.toString()}.join(QLatin1Char('|'));
}

QSet<QString> archivedChanges(const QJsonObject& archive)
{
    const QJsonObject table = archive.value(QStringLiteral("SyncDataUp.nx1")).toObject();
    const QJsonArray columns = table.value(QStringLiteral("columns")).toArray();
    // Finds a column by name, so the order of columns in the archive does not matter. A missing
    // column gives -1, for which QJsonArray::at returns an undefined value, and that part of the
    // key is then empty.
    const auto at = [&](const char* name) {
        for (int i = 0; i < columns.size(); ++i) {
            if (columns.at(i).toString() == QLatin1String(name))
                return i;
        }
        return -1;
    };
    QSet<QString> keys;
    for (const QJsonValue& v : table.value(QStringLiteral("rows")).toArray()) {
        const QJsonArray r = v.toArray();
        keys << changeKey(r.at(at("TableName")).toVariant(), r.at(at("GUID")).toVariant(),
                          r.at(at("FieldName")).toVariant(), r.at(at("ActionType")).toVariant());
    }
    return keys;
}

} // namespace

class TstBranchUpload : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void uploadSendsEveryChange();
    void noChanges();
    void truncatedTransferKeepsRows();
    void actionFileBecomesRows();
    void refusedLogins_data();
    void refusedLogins();
    void explicitTls();
    void windowRunsUpload();
    void hostileServersEndInLimits_data();
    void hostileServersEndInLimits();
    void windowCancelsATrickle();
    void undeletedActionFileIsNotQueuedAgain();
    void remoteNames_data();
    void remoteNames();

private:
    QSqlDatabase& db() { return m_session->db(); }
    FtpSettings account(const FtpStub& stub) const;
    // Captured edits of this branch: a new property, a change and a deletion.
    QString captureEdits();
    // A table name cannot be bound as a parameter, so it is put into the statement text; the
    // callers here pass only fixed names.
    int count(const char* table) { return sql::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(); }
    // Only names the folder. Nothing in these tests creates it, and after an upload it is expected
    // to be gone.
    QString workFolder() const { return m_temp->filePath(QStringLiteral("CSDir")); }

    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    // The clock and the folder below live for one test: init() makes them and cleanup() drops
    // them, which QtTest also calls after a failed check.
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<QTemporaryDir> m_temp;
};

void TstBranchUpload::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
}

void TstBranchUpload::init()
{
    m_clock = std::make_unique<FixedClock>(Start);
    m_temp = std::make_unique<QTemporaryDir>();
    // Capture must be off before the tables are emptied. Otherwise the deletions from Houses and
    // NewImages would themselves be queued in SyncLocal, which has been emptied before them.
    SetCaptureFlag(db(), false);
    for (const char* table : {"SyncLocal", "SyncDataUp", "Houses", "NewImages", "Users"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    test::ResetSettingsTables(db());
    // The branch is given a password value on purpose, so that uploadSendsEveryChange can show
    // that no such column gets into the archive.
    test::AddBranch(db(), QStringLiteral("Main"), Mnem, true,
                    {{QStringLiteral("ValidatedEmailPassword"), QStringLiteral("enc:v1:sealed")}});
}

void TstBranchUpload::cleanup()
{
    m_clock.reset();
    m_temp.reset();
}

FtpSettings TstBranchUpload::account(const FtpStub& stub) const
{
    FtpSettings s;
    s.host = QStringLiteral("127.0.0.1");
    // The port is read from the stub, so each test starts the stub before it asks for the account.
    s.port = stub.port();
    s.user = QStringLiteral("branch");
    s.password = QStringLiteral("pa55-word");
    s.readTimeoutMs = 10000;
    return s;
}

QString TstBranchUpload::captureEdits()
{
    // Capture is on for these edits only. Rows the tests add outside this method therefore do not
    // enter the queue.
    SetCaptureFlag(db(), true);
    // The quotation marks, semicolon and dashes have a meaning in SQL, so they put plain text with
    // such characters through the capture and the archive.
    const QString house = InsertRow(db(), QStringLiteral("Houses"),
                                    {{QStringLiteral("HouseRef"), QStringLiteral("ABC0000001")},
                                     {QStringLiteral("Description"), QStringLiteral("Three beds, \"garden\" ;--")}});
    // This house is deleted again below, which leaves queued changes for a row that no longer
    // exists, along with its deletion.
    const QString gone = InsertRow(db(), QStringLiteral("Houses"), {{QStringLiteral("HouseRef"), QStringLiteral("ABC0000002")}});
    sql::exec(db(), QStringLiteral("UPDATE Houses SET Town = ? WHERE \"GUID\" = ?"), {QStringLiteral("Leeds"), house});
    sql::exec(db(), QStringLiteral("DELETE FROM Houses WHERE \"GUID\" = ?"), {gone});
    // The length of 7 must be given: the third byte is zero, and without a length the array would
    // end after the first two bytes.
    InsertRow(db(), QStringLiteral("NewImages"), {{QStringLiteral("HouseGUID"), house}, {QStringLiteral("SmallImage"), QByteArray("\xff\xd8\x00jpeg", 7)}});
    SetCaptureFlag(db(), false);
    return house;
}

void TstBranchUpload::uploadSendsEveryChange()
{
    FtpStub stub;
    QVERIFY2(stub.start({}), qPrintable(stub.errorString()));
    captureEdits();
    // A queue row naming a credential column: it never leaves.
    const QString user = test::AddUser(db(), QStringLiteral("ann"), Mnem, QStringLiteral("secret"));
    sql::exec(db(), QStringLiteral("INSERT INTO SyncLocal (TableName, ActionType, \"GUID\", FieldName) VALUES ('Users', 'U', ?, 'Password')"), {user});
    // This row names no field. Whatever it sends for the user, the loop further down accepts keys
    // that begin with "Users|" as long as none of them mentions a password.
    sql::exec(db(), QStringLiteral("INSERT INTO SyncLocal (TableName, ActionType, \"GUID\") VALUES ('Users', 'F', ?)"), {user});

    // What must arrive: every captured change whose row is still there, and every deletion.
    QSet<QString> expected;
    // Has to be read before Start(), which empties SyncLocal. Of the house deleted in
    // captureEdits() only the deletion is expected, as its row is gone, and the Users rows are
    // left out because they are checked separately.
    QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT L.TableName, L.\"GUID\", L.FieldName, L.ActionType FROM SyncLocal L "
                                                 "WHERE L.ActionType = 'D' OR (L.ActionType = 'U' AND L.TableName <> 'Users' AND "
                                                 "EXISTS (SELECT 1 FROM Houses H WHERE H.\"GUID\" = L.\"GUID\") OR "
                                                 "EXISTS (SELECT 1 FROM NewImages N WHERE N.\"GUID\" = L.\"GUID\"))"));
    while (q.next())
        expected << changeKey(q.value(0), q.value(1), q.value(2), q.value(3));
    // With an empty set the later comparison would pass without proving anything.
    QVERIFY(expected.size() > 10);

    FtpClient ftp(account(stub));
    TBranchUpload upload(ftp, Mnem, workFolder());
    QVERIFY2(upload.Start(), qPrintable(upload.log().join(QLatin1Char('\n'))));

    QCOMPARE(stub.files(), QStringList{ArchiveDone});
    const QString archive = QDir(stub.root()).filePath(ArchiveDone);
    const QString sizeLine = upload.log().filter(QStringLiteral("Local size = ")).value(0);
    // Takes the number out of the log line, so that for instance "Local size = 12,345 bytes" gives
    // 12345, and compares it with the size of the file that arrived.
    QCOMPARE(sizeLine.section(QStringLiteral("= "), 1).remove(QLatin1Char(',')).remove(QStringLiteral(" bytes")).toLongLong(),
             QFileInfo(archive).size());
    QVERIFY(upload.log().first().startsWith(QStringLiteral("16-01-2026 09:30:00 Checking for action files")));
    QVERIFY(upload.log().contains(QStringLiteral("16-01-2026 09:30:00 Finished upload")));
    QCOMPARE(count("SyncDataUp"), 0);
    QCOMPARE(count("SyncLocal"), 0);
    QCOMPARE(VariantToDateTime(sql::scalar(db(), QStringLiteral("SELECT LastUpdate FROM Branches WHERE Mnem = ?"), {Mnem})), Start);
    QVERIFY(!QFileInfo::exists(workFolder()));

    const QJsonObject content = readArchive(archive);
    // QJsonObject returns its keys sorted, so the order of the entries inside the zip plays no
    // part.
    QCOMPARE(QStringList(content.keys()), (QStringList{"Branches.nx1", "SyncDataUp.nx1"}));
    for (const QJsonValue& entry : content)
        QVERIFY(entry.toObject().value(QStringLiteral("deflated")).toBool());
    const QSet<QString> sent = archivedChanges(content);
    // The comparison goes both ways: everything expected was sent, and the loop below shows that
    // nothing else was, apart from rows of Users.
    QVERIFY(sent.contains(expected));
    for (const QString& key : sent) {
        QVERIFY2(!key.contains(QStringLiteral("Password")), qPrintable(key));
        QVERIFY(key.startsWith(QStringLiteral("Users|")) || expected.contains(key));
    }
    const QJsonObject branches = content.value(QStringLiteral("Branches.nx1")).toObject();
    QCOMPARE(branches.value(QStringLiteral("rows")).toArray().size(), 1);
    QVERIFY(branches.value(QStringLiteral("columns")).toArray().contains(QStringLiteral("Mnem")));
    for (const QJsonValue& column : branches.value(QStringLiteral("columns")).toArray())
        QVERIFY2(!column.toString().contains(QStringLiteral("Password")), qPrintable(column.toString()));

    // A second upload within the minute is refused before anything is sent.
    captureEdits();
    // At 59 seconds the upload is still refused. One more second makes exactly 60, which is
    // enough, and moves the archive name on to 0931.
    m_clock->advance(59);
    ScriptedDialogRunner answers;
    answers.answer(mrOk);
    QVERIFY(!upload.Start());
    QCOMPARE(answers.seen().size(), 1);
    QVERIFY(answers.seen().first().text.contains(QStringLiteral("There must be at least one minute between uploads!")));
    QCOMPARE(stub.files(), QStringList{ArchiveDone});
    // The refused upload has left the new edits in the queue, which is why the next one has
    // something to send.
    QVERIFY(count("SyncLocal") > 0);
    // A minute on, it goes.
    m_clock->advance(1);
    QVERIFY(upload.Start());
    QCOMPARE(stub.files(), (QStringList{ArchiveDone, QStringLiteral("v3ABC20260116.0931.Zip")}));
}

// An upload with nothing queued succeeds, but it tells the user so, sends no file and leaves
// LastUpdate null, so it does not count as an upload for the one-minute rule.
void TstBranchUpload::noChanges()
{
    FtpStub stub;
    QVERIFY2(stub.start({}), qPrintable(stub.errorString()));
    FtpClient ftp(account(stub));
    TBranchUpload upload(ftp, Mnem, workFolder());
    ScriptedDialogRunner answers;
    answers.answer(mrOk);
    QVERIFY(upload.Start());
    QCOMPARE(answers.seen().size(), 1);
    QVERIFY(answers.seen().first().text.contains(QStringLiteral("There have been no changes made since the last upload")));
    QVERIFY(stub.files().isEmpty());
    QVERIFY(sql::scalar(db(), QStringLiteral("SELECT LastUpdate FROM Branches")).isNull());
}

void TstBranchUpload::truncatedTransferKeepsRows()
{
    FtpStub stub;
    // The stub keeps only part of what it is sent, so the size on the server differs from the
    // local one and the upload must fail.
    QVERIFY2(stub.start({.truncate = true}), qPrintable(stub.errorString()));
    captureEdits();
    FtpClient ftp(account(stub));
    TBranchUpload upload(ftp, Mnem, workFolder());
    QVERIFY(!upload.Start());
    // Rows that have moved to SyncDataUp must stay there after the failure, as the file on the
    // server cannot be relied on to hold them.
    const int waiting = count("SyncDataUp");
    QVERIFY(waiting > 0);
    QVERIFY(upload.log().contains(QStringLiteral("16-01-2026 09:30:00 File sizes do not match")));
    QCOMPARE(stub.files(), QStringList{QStringLiteral("v3ABC20260116.0930.ZIP")});
    QVERIFY(sql::scalar(db(), QStringLiteral("SELECT LastUpdate FROM Branches")).isNull());

    // The next upload sends the waiting rows first and leaves new captures queued.
    captureEdits();
    const int queued = count("SyncLocal");
    // A full minute passes, which rules out the one-minute limit as the reason for the second
    // refusal.
    m_clock->advance(60);
    QVERIFY(!upload.Start());
    // Both counts are unchanged: the waiting rows are neither lost nor doubled, and the new edits
    // are not mixed in with them while they wait.
    QCOMPARE(count("SyncDataUp"), waiting);
    QCOMPARE(count("SyncLocal"), queued);
}

void TstBranchUpload::actionFileBecomesRows()
{
    FtpStub stub;
    QVERIFY2(stub.start({}), qPrintable(stub.errorString()));
    // Capture has been off since init(), so neither row is queued by being inserted. Whatever
    // arrives for them was asked for by the action file.
    const QString house = InsertRow(db(), QStringLiteral("Houses"), {{QStringLiteral("HouseRef"), QStringLiteral("ABC0000007")}});
    const QString picture = InsertRow(db(), QStringLiteral("NewImages"), {{QStringLiteral("HouseGUID"), house}});
    // The file is closed at the end of the lambda, so it is complete before the upload reads it. A
    // failing QVERIFY in here returns from the lambda only, not from the test.
    const auto put = [&](const QString& name, const QByteArray& text) {
        QFile file(QDir(stub.root()).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // Three cases: a file for this branch that names a house by its reference, one for this branch
    // without any records, and one for branch XYZ.
    put(QStringLiteral("actionsABC0001.ini"), "[RECORDS]\r\n1=HOUSEREF:ABC0000007\r\n");
    put(QStringLiteral("actionsABC0002.ini"), "[NOTHING]\r\n");
    put(QStringLiteral("actionsXYZ0001.ini"), "[RECORDS]\r\n1=HOUSEREF:ABC0000007\r\n");

    FtpClient ftp(account(stub));
    TBranchUpload upload(ftp, Mnem, workFolder());
    QVERIFY2(upload.Start(), qPrintable(upload.log().join(QLatin1Char('\n'))));
    QVERIFY(upload.log().contains(QStringLiteral("16-01-2026 09:30:00 Action file actionsABC0001.ini downloaded")));
    QVERIFY(upload.log().contains(QStringLiteral("16-01-2026 09:30:00 No records found in action file")));
    // Both files for ABC are gone from the server, the one without records too, while the file for
    // the other branch is left alone.
    QCOMPARE(stub.files(), (QStringList{QStringLiteral("actionsXYZ0001.ini"), ArchiveDone}));

    const QSet<QString> sent = archivedChanges(readArchive(QDir(stub.root()).filePath(ArchiveDone)));
    // One line in the action file queues the house again as separate changes for its fields, and
    // the picture linked to it through HouseGUID as well. RecRv is held back.
    QVERIFY(sent.contains(changeKey(QStringLiteral("Houses"), house, QStringLiteral("HouseRef"), QStringLiteral("U"))));
    QVERIFY(sent.contains(changeKey(QStringLiteral("Houses"), house, QStringLiteral("NeedsRefreshing"), QStringLiteral("U"))));
    QVERIFY(sent.contains(changeKey(QStringLiteral("NewImages"), picture, QStringLiteral("HouseGUID"), QStringLiteral("U"))));
    QVERIFY(!sent.contains(changeKey(QStringLiteral("Houses"), house, QStringLiteral("RecRv"), QStringLiteral("U"))));
}

void TstBranchUpload::refusedLogins_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("port"); // 0: the server's
    QTest::addColumn<QString>("logged");
    QTest::newRow("wrong password") << QStringLiteral("guess") << 0 << QStringLiteral("FTP Error - Invalid login");
    // Nothing is expected to listen on port 1, so this row fails at the connection, before any
    // login.
    QTest::newRow("no server") << QStringLiteral("pa55-word") << 1 << QStringLiteral("FTP Upload Error Could not connect - ");
}

void TstBranchUpload::refusedLogins()
{
    QFETCH(QString, password);
    QFETCH(int, port);
    QFETCH(QString, logged);
    FtpStub stub;
    QVERIFY2(stub.start({}), qPrintable(stub.errorString()));
    captureEdits();
    FtpSettings settings = account(stub);
    settings.password = password;
    if (port)
        settings.port = port;
    FtpClient ftp(settings);
    TBranchUpload upload(ftp, Mnem, workFolder());
    int waits = 0;
    // Counts the pauses between attempts instead of sleeping through them.
    upload.wait = [&](int) { ++waits; };
    upload.connectRetries = 2;
    QVERIFY(!upload.Start());
    QVERIFY2(!upload.log().filter(logged).isEmpty(), qPrintable(upload.log().join(QLatin1Char('\n'))));
    // The rows had been moved to SyncDataUp before the connection was tried, and there they wait
    // for the next upload.
    QVERIFY(count("SyncDataUp") > 0);
    QVERIFY(stub.files().isEmpty());
    // Two attempts have one pause between them, hence 1 for the server that cannot be reached. A
    // refused login is not tried again, hence 0.
    QCOMPARE(waits, port ? 1 : 0);
}

void TstBranchUpload::explicitTls()
{
    FtpStub stub;
    QVERIFY2(stub.start({.tls = true}), qPrintable(stub.errorString()));
    captureEdits();
    FtpSettings settings = account(stub);
    settings.explicitTls = true;
    {
        // The server's certificate is not one this machine trusts: nothing is sent.
        FtpClient ftp(settings);
        TBranchUpload upload(ftp, Mnem, workFolder());
        upload.wait = [](int) {};
        // One attempt is enough here, as a certificate that is not trusted will not be trusted a
        // moment later.
        upload.connectRetries = 1;
        QVERIFY(!upload.Start());
        QVERIFY(!upload.log().filter(QStringLiteral("Could not connect")).isEmpty());
        QVERIFY(stub.files().isEmpty());
    }
    // The CA file is the only FTP setting that differs from the failed run, so it alone must
    // account for the success. The edits captured above are still waiting and go out now.
    settings.caFile = stub.caFile();
    FtpClient ftp(settings);
    TBranchUpload upload(ftp, Mnem, workFolder());
    QVERIFY2(upload.Start(), qPrintable(upload.log().join(QLatin1Char('\n'))));
    QCOMPARE(stub.files(), QStringList{ArchiveDone});
    QCOMPARE(count("SyncDataUp"), 0);
}

void TstBranchUpload::windowRunsUpload()
{
    FtpStub stub;
    QVERIFY2(stub.start({}), qPrintable(stub.errorString()));
    captureEdits();
    TUploadForm form(std::make_unique<FtpClient>(account(stub)), Mnem, workFolder());
    QCOMPARE(form.windowTitle(), QStringLiteral("Upload"));
    QList<int> progress;
    // The form has set its own handler already. It is copied and called first, so the progress bar
    // keeps moving while the test records the positions.
    const auto shown = form.upload().onProgress;
    form.upload().onProgress = [&](int position, int maximum) {
        shown(position, maximum);
        progress << position;
    };
    form.show();
    QVERIFY(form.aStart->isEnabled());
    form.aStart->trigger();
    // The log may reach the window a little later than the action returns, so the check is
    // repeated while events are handled.
    QTRY_VERIFY(form.edLog->toPlainText().contains(QStringLiteral("Finished upload")));
    QVERIFY(form.edLog->toPlainText().contains(QStringLiteral("Connected.")));
    QVERIFY(progress.contains(100));
    // The bar has been to 100, as recorded above, and returns to 0 when the work is over.
    QTRY_COMPARE(form.PB->value(), 0);
    QVERIFY(form.aStart->isEnabled());
    QVERIFY(form.isVisible()); // the log stays to be read
    form.aCancel->trigger();
    // Closing the window gives Rejected even after a successful upload, so the result says nothing
    // about whether the files went.
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QCOMPARE(stub.files(), QStringList{ArchiveDone});
}

// Action files from a hostile server: each download ends within its limits
// (a size cap and a time limit, set small here) with a message, nothing of it is
// kept, and the upload goes on.
void TstBranchUpload::hostileServersEndInLimits_data()
{
    QTest::addColumn<QString>("retr");
    QTest::addColumn<qint64>("fileBytes");   // a real file of this size, when retr is empty
    QTest::addColumn<QString>("message");
    // The limits in the messages are those set in the test: 1024 * 1024 = 1048576 bytes and 2000
    // ms. The real file in the last row is 3 MB, three times the cap.
    QTest::newRow("endless") << "endless" << qint64(0) << "larger than the limit of 1048576 bytes";
    QTest::newRow("trickle") << "trickle" << qint64(0) << "took longer than the limit of 2 seconds";
    QTest::newRow("too big") << "" << qint64(3 * 1024 * 1024) << "larger than the limit of 1048576 bytes";
}

void TstBranchUpload::hostileServersEndInLimits()
{
    QFETCH(QString, retr);
    QFETCH(qint64, fileBytes);
    QFETCH(QString, message);
    FtpStub stub;
    FtpStub::Options options;
    options.retr = retr;
    QVERIFY2(stub.start(options), qPrintable(stub.errorString()));
    {
        // In the first two rows fileBytes is 0, so the file holds only its heading and the stub's
        // retr option decides what is sent. In the last row the 23-byte line is repeated until
        // 3145728 bytes are reached. The braces close the file before the upload starts.
        QFile file(QDir(stub.root()).filePath(QStringLiteral("actionsABC0001.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray line = "R=HOUSEREF:ABC0000001\r\n";
        file.write("[RECORDS]\r\n");
        for (qint64 written = 0; written < fileBytes; written += line.size())
            file.write(line);
    }
    captureEdits();
    FtpSettings settings = account(stub);
    settings.maxDownloadBytes = 1024 * 1024;
    settings.downloadTimeoutMs = 2000;
    FtpClient ftp(settings);
    TBranchUpload upload(ftp, Mnem, workFolder());
    QElapsedTimer timer;
    timer.start();
    // Start() has to succeed all the same, because an action file that cannot be fetched must not
    // hold back the branch's own changes.
    QVERIFY2(upload.Start(), qPrintable(upload.log().join(QLatin1Char('\n'))));
    // Ten times the download limit: wide enough for the archive and its transfer on a slow
    // machine, yet a download that ignored its limit would be caught.
    QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
    const QString log = upload.log().join(QLatin1Char('\n'));
    QVERIFY2(log.contains(QStringLiteral("Failed to download action file actionsABC0001.ini: ")) && log.contains(message),
             qPrintable(log));
    // The action file stays on the server for a later look; the changes went.
    QCOMPARE(stub.files(), (QStringList{QStringLiteral("actionsABC0001.ini"), ArchiveDone}));
    QVERIFY(!QDir(workFolder()).exists());
}

// Cancel in the window stops a transfer that hangs, at once.
void TstBranchUpload::windowCancelsATrickle()
{
    FtpStub stub;
    FtpStub::Options options;
    options.retr = QStringLiteral("trickle");
    QVERIFY2(stub.start(options), qPrintable(stub.errorString()));
    {
        // The file may stay empty, as it is needed only to appear in the listing; the stub
        // supplies the slow transfer itself.
        QFile file(QDir(stub.root()).filePath(QStringLiteral("actionsABC0001.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    captureEdits();
    TUploadForm form(std::make_unique<FtpClient>(account(stub)), Mnem, workFolder());
    form.show();
    QElapsedTimer timer;
    timer.start();
    // Clicked while the download trickles: the window still handles input.
    QTimer::singleShot(1500, &form, [&form] {
        // The timer can fire only if events are handled while the download hangs, so reaching this
        // line during the upload is part of the check.
        QVERIFY(form.upload().Uploading());
        // Cancel is found as the last push button among the form's children. A button added after
        // it would be clicked instead.
        QTest::mouseClick(form.findChildren<QPushButton*>().last(), Qt::LeftButton);
    });
    form.aStart->trigger();
    // The click comes after 1.5 seconds. The bound lies below the 10-second read timeout from
    // account(), so passing it shows that the click ended the transfer and not that timeout.
    QVERIFY2(timer.elapsed() < 8000, qPrintable(QString::number(timer.elapsed())));
    QTRY_VERIFY(form.edLog->toPlainText().contains(QStringLiteral("Cancelled by the user")));
    QVERIFY(form.isVisible());
    QVERIFY(!form.upload().Uploading());
    QVERIFY(count("SyncLocal") > 0); // nothing was sent, so nothing was taken off the queue
    QCOMPARE(stub.files(), QStringList{QStringLiteral("actionsABC0001.ini")});
}

// A file the server will not delete is processed once: the next upload says it
// was processed before and queues nothing for it.
void TstBranchUpload::undeletedActionFileIsNotQueuedAgain()
{
    FtpStub stub;
    FtpStub::Options options;
    // The stub refuses deletions, so the action file is still on the server when the second upload
    // looks.
    options.noDelete = true;
    QVERIFY2(stub.start(options), qPrintable(stub.errorString()));
    InsertRow(db(), QStringLiteral("Houses"), {{QStringLiteral("HouseRef"), QStringLiteral("ABC0000007")}});
    {
        QFile file(QDir(stub.root()).filePath(QStringLiteral("actionsABC0001.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[RECORDS]\r\n1=HOUSEREF:ABC0000007\r\n");
    }
    FtpClient ftp(account(stub));
    TBranchUpload upload(ftp, Mnem, workFolder());
    // The list lies in this test's temporary folder, so the two uploads below share it but it
    // starts out missing for each test.
    upload.processedListFile = m_temp->filePath(QStringLiteral("processed.txt"));
    QVERIFY(upload.Start());
    QString log = upload.log().join(QLatin1Char('\n'));
    QVERIFY2(log.contains(QStringLiteral("Action file actionsABC0001.ini was processed, but the server would not delete it")),
             qPrintable(log));
    QVERIFY(!log.contains(QStringLiteral("Failed to process action file")));
    QVERIFY(count("SyncDataUp") == 0 && count("SyncLocal") == 0); // sent

    // Two minutes on, so the second upload is not refused by the one-minute rule.
    m_clock->set(Start.addSecs(120));
    // A new object remembers nothing of the first run. What it knows about the action file has to
    // come from the processed list, which is why it is given the same path.
    TBranchUpload again(ftp, Mnem, workFolder());
    again.processedListFile = upload.processedListFile;
    ScriptedDialogRunner runner;
    runner.click(QStringLiteral("OK")); // nothing to send
    QVERIFY(again.Start());
    log = again.log().join(QLatin1Char('\n'));
    QVERIFY2(log.contains(QStringLiteral("Action file actionsABC0001.ini was processed before")), qPrintable(log));
    // Nothing was queued for the house a second time, neither waiting in SyncLocal nor already
    // moved to SyncDataUp.
    QCOMPARE(count("SyncLocal") + count("SyncDataUp"), 0);
}

void TstBranchUpload::remoteNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::newRow("archive") << QStringLiteral("v3ABC20260116.0930.ZIP") << true;
    QTest::newRow("folder") << QStringLiteral("../etc/passwd") << false;
    // FTP commands end at a line break, so this name would turn into two commands if it were sent
    // as it stands.
    QTest::newRow("command") << QStringLiteral("x\r\nDELE y") << false;
    QTest::newRow("dots") << QStringLiteral("..") << false;
    QTest::newRow("empty") << QString() << false;
}

void TstBranchUpload::remoteNames()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QCOMPARE(IsPlainRemoteName(name), plain);
    // This client has no server set and is never connected, so a name that is not plain must be
    // refused on its own account, with a message that says so and not one about the connection.
    FtpClient ftp({});
    if (!plain)
        QVERIFY(!ftp.remove(name) && ftp.errorString().contains(QStringLiteral("cannot be sent")));
}

QTEST_MAIN(TstBranchUpload)
#include "tst_branchupload.moc"
