/*
 * Checks how failures are sorted, reported, mailed and survived, partly in this process and partly
 * in child processes that really crash. In this process, exceptions reach the reporter directly or
 * through event delivery, and callbacks record its messages, end codes and events in members that
 * the test functions compare. For fatal failures main() doubles as the child: the test starts its
 * own executable, runChild() installs the reporter and fails, and the parent reads the exit status
 * and the log. The reporter's state belongs to the whole process, so it is installed once and
 * cleanup() resets it after every test.
 */
#include "platform/system/CrashReporter.h"
#include "platform/db/Dataset.h"
#include "platform/db/DbError.h"
#include "platform/system/HLMApplication.h"
#include "platform/security/InstallSettings.h"

#include <QDir>
#include <QProcess>
#include <QSqlError>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <sys/resource.h>

using namespace hlm;

// Known names for the stacks of the reports; exported (ENABLE_EXPORTS) and never inlined.
extern "C" {
// A real fault, which the undefined-behaviour sanitizer must not stop first.
[[gnu::noinline]] __attribute__((no_sanitize("undefined"))) void hlmTestCrashNullDeref()
{
    // Both the pointer and its target are volatile, so the compiler has to load the pointer and
    // carry out the write instead of dropping it as a known null access.
    volatile int* volatile p = nullptr;
    *p = 42;
}
[[gnu::noinline]] void hlmTestCrashAbort()
{
    // Called through a pointer the compiler cannot see through, and not as a
    // tail call, so the stack names this function.
    void (*volatile abortNow)() = std::abort;
    abortNow();
    // An empty statement the compiler may not remove. It leaves something to do after the call, so
    // this function's frame is still on the stack when the abort happens.
    asm volatile("" ::: "memory");
}
[[gnu::noinline]] int hlmTestCrashRecurse(int depth)
{
    // Gives the recursion a formal end, at 1073741824 levels, which the compiler cannot rule out
    // because the limit is volatile. With at least 512 bytes a level the stack runs out long
    // before.
    static volatile int limit = 1 << 30; // far beyond any stack
    if (depth > limit)
        return 0;
    // Volatile, so the space is really used on each level and not optimised away.
    volatile char frame[512];
    frame[0] = char(depth);
    // Reading the frame after the call returns keeps the call from becoming a tail call, which
    // would turn the recursion into a loop that uses no stack.
    return hlmTestCrashRecurse(depth + 1) + frame[0];
}
[[gnu::noinline]] void hlmTestThrowUncaught()
{
    throw std::runtime_error("nobody catches this");
}
// notifyGuard() looks for this function's name in the reported stack, so renaming it means
// changing the test too.
[[gnu::noinline]] void hlmTestThrowFromHandler()
{
    throw std::runtime_error("thrown from an event handler");
}
}

namespace {

// Four different values, one for each way a secret gets into the process: environment, settings
// file, explicit registration and mail login. A failed check then tells which way was not covered.
const QString kEnvSecret = QStringLiteral("env-Secret-7f3a9c");
const QString kSettingsSecret = QStringLiteral("ini-Secret-41d2e8");
const QString kRegisteredSecret = QStringLiteral("reg-Secret-c55b10");
const QString kMailPassword = QStringLiteral("mail-Secret-9e0d77");

// The text the PostgreSQL driver gives once the server ended the connection.
const QString kPgTerminated = QStringLiteral(
    "FATAL:  terminating connection due to administrator command\nserver closed the connection unexpectedly\n"
    "\tThis probably means the server terminated abnormally\n\tbefore or while processing the request.\n(57P01) "
    "QPSQL: Unable to create query");

QStringList logsIn(const QString& folder)
{
    // A folder that does not exist gives an empty list, so the function can also be used before
    // anything was logged.
    return QDir(folder).entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name);
}

QString readAll(const QString& path)
{
    QFile f(path);
    // An unreadable file gives an empty text, which makes the tests that look for a passage in it
    // fail.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void writeSettingsWithSecret(const QString& dataFolder)
{
    QFile f(InstallSettings::fileName(dataFolder));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Written as an ini file under the General group, from where InstallSettings reads it back in
    // runChild().
    f.write(("[General]\nSMTPPassword=" + kSettingsSecret + "\n").toUtf8());
}

class Thrower : public QObject {
    Q_OBJECT

public:
    // Only QEvent::User throws. Other events, such as those Qt sends when the object is destroyed
    // or its timers run, take the normal path.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            hlmTestThrowFromHandler();
        return QObject::event(e);
    }
};

using Throw = std::function<void()>;

// Run as a child process: installs the reporter into the data folder and fails as told.
int runChild(const QString& mode, const QString& dataFolder, int argc, char** argv)
{
    // The crashes here are intended, so the core size limit is set to zero and they leave no core
    // files behind.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    QCoreApplication app(argc, argv);
    // Installed before any failure is raised, since the report has to come from handlers already
    // in place.
    CrashReporter::install(dataFolder, QStringLiteral("HLM"), QStringLiteral("5.2.0.9"));
    // A secret the process holds must not reach the report.
    const QString secret = InstallSettings(dataFolder).value(QStringLiteral("SMTPPassword"));
    // Proves that the child really holds the secret. Without this, the parent's check that the
    // report does not contain it could pass simply because the settings were never read.
    if (secret.isEmpty())
        return 4;
    if (mode == QLatin1String("segv"))
        hlmTestCrashNullDeref();
    else if (mode == QLatin1String("abort"))
        hlmTestCrashAbort();
    else if (mode == QLatin1String("overflow"))
        hlmTestCrashRecurse(0);
    else if (mode == QLatin1String("uncaught"))
        hlmTestThrowUncaught();
    // Reached for an unknown mode, or if the failure did not end the process. Like the 4 above it
    // is a normal exit, so the parent's check for a crash fails.
    return 3;
}

} // namespace

// QTest::addColumn() and QFETCH() carry values in variants, which requires these types to be
// declared as metatypes before the class uses them.
Q_DECLARE_METATYPE(Throw)
Q_DECLARE_METATYPE(KnownFailure)
Q_DECLARE_METATYPE(DbError::Kind)

class TestCrashReporter : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;
    QString m_logs;
    QStringList m_messages;
    QList<int> m_endCodes;
    QList<ExceptionEvent> m_events;
    // Runs inside the message presenter, that is while a message counts as being shown.
    // failureWhileMessageShown() uses it to raise a second failure at that moment.
    std::function<void()> m_onMessage;

    // Logs pile up in one folder over the whole run, so each test takes a listing first and looks
    // only at the files added since. The result holds full paths, in order of name.
    QStringList newLogs(const QStringList& before) const
    {
        QStringList out;
        for (const QString& f : logsIn(m_logs))
            if (!before.contains(f))
                out << QDir(m_logs).filePath(f);
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        // The settings file is written first, so that the password is already there when the
        // reporter is installed on this folder.
        writeSettingsWithSecret(m_data.path());
        CrashReporter::install(m_data.path(), QStringLiteral("HLM"), QStringLiteral("5.2.0.9"));
        m_logs = QDir(m_data.path()).filePath(QStringLiteral("Error Logs"));
        QVERIFY(QFileInfo(m_logs).isDir());
        QCOMPARE(CrashReporter::logFolder(), m_logs);
        // Replaces the real message, which would wait for a user. The text is recorded before the
        // hook runs, so a nested failure finds the outer message already counted.
        CrashReporter::setMessagePresenter([this](const QString& text) {
            m_messages << text;
            if (m_onMessage)
                m_onMessage();
        });
        // Records the exit code instead of ending the program. Otherwise the first lost connection
        // would end the test run.
        CrashReporter::setProgramEnder([this](int code) { m_endCodes << code; });
        CrashReporter::setEventHandler([this](const ExceptionEvent& ev) { m_events << ev; });
    }

    void cleanup()
    {
        // A lost connection leaves the closing state on, and every later failure would then be
        // treated as Closing, without a log or a message.
        CrashReporter::setClosing(false);
        // The tests pass the address of a transport that lives in their own scope. It has to be
        // dropped here, before a later test could report through it.
        CrashReporter::setMail({}, nullptr);
        CrashReporter::clearSecrets();
        m_messages.clear();
        m_endCodes.clear();
        m_events.clear();
        // The hook captures local variables of its test by reference, so it must not outlive that
        // test.
        m_onMessage = {};
    }

    // The driver texts and codes of a broken connection and of locks.
    void dbErrorKinds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("nativeCode");
        QTest::addColumn<DbError::Kind>("kind");
        QTest::addColumn<bool>("textTells"); // the text alone, as the existing throw sites pass it
        QTest::newRow("server ended the connection") << kPgTerminated << "57P01" << DbError::ConnectionLost << true;
        QTest::newRow("server went away") << "server closed the connection unexpectedly\n(08006)" << ""
                                          << DbError::ConnectionLost << true;
        QTest::newRow("no connection any more") << "no connection to the server\n" << "" << DbError::ConnectionLost << true;
        QTest::newRow("new connection refused")
            << "Cannot open the database: connection to server at \"127.0.0.1\", port 55432 failed: Connection refused"
            << "" << DbError::ConnectionLost << true;
        // Here only the code tells what happened. The same text without its code must come out as
        // Other, which is what false in the last column stands for.
        QTest::newRow("connection failure code only") << "QPSQL: Unable to create query" << "08006"
                                                      << DbError::ConnectionLost << false;
        QTest::newRow("SQLite busy") << "database is locked Unable to fetch row" << "5" << DbError::RecordLocked << true;
        // SQLite keeps the basic code in the low byte of an extended one: 517 is 2 * 256 + 5, and
        // 5 means busy. The text alone would not show it.
        QTest::newRow("SQLite busy, extended code") << "Unable to fetch row" << "517" << DbError::RecordLocked << false;
        QTest::newRow("row lock, NOWAIT")
            << "ERROR:  could not obtain lock on row in relation \"houses\"\n(55P03) QPSQL: Unable to create query"
            << "55P03" << DbError::RecordLocked << true;
        // The native code is empty here, so the kind has to be found from the driver's text alone.
        QTest::newRow("lock time-out")
            << "ERROR:  canceling statement due to lock timeout\n(55P03) QPSQL: Unable to create query" << ""
            << DbError::RecordLocked << true;
        QTest::newRow("constraint") << "ERROR:  duplicate key value violates unique constraint\n(23505)" << "23505"
                                    << DbError::Other << true;
        QTest::newRow("SQLite missing table") << "no such table: Housez Unable to execute statement" << "1"
                                              << DbError::Other << true;
        QTest::newRow("locked in a value, not the driver's words") << "no such column: locked" << "" << DbError::Other << true;
    }
    void dbErrorKinds()
    {
        QFETCH(QString, text);
        QFETCH(QString, nativeCode);
        QFETCH(DbError::Kind, kind);
        QFETCH(bool, textTells);
        QCOMPARE(ClassifyDbFailure(text, nativeCode), kind);
        // Follows the route of a real driver error, where text and native code come together in a
        // QSqlError. The statement must be kept unchanged beside them.
        const DbError fromDriver(QSqlError(QString(), text, QSqlError::StatementError, nativeCode), QStringLiteral("SELECT 1"));
        QCOMPARE(fromDriver.kind(), kind);
        QCOMPARE(fromDriver.statement(), QStringLiteral("SELECT 1"));
        // Built from the text alone, so rows whose kind shows only in the code are expected to be
        // Other.
        QCOMPARE(DbError(text).kind(), textTells ? kind : DbError::Other);
    }

    void knownFailures_data()
    {
        QTest::addColumn<Throw>("fail");
        QTest::addColumn<KnownFailure>("known");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("ends");
        QTest::addColumn<bool>("logged");

        // The expected text for a changed or deleted record is taken from the reporter itself. The
        // row for a locked record spells the wording out, so a change of the text still shows up
        // there.
        const QString locked = KnownFailureText(KnownFailure::RecordLocked, {});
        // Each row carries a function that throws, because an exception can only be raised in the
        // test function where it is caught. The last two columns say whether the program ends and
        // whether a log is written.
        QTest::newRow("lost connection")
            << Throw([] { throw DbError(kPgTerminated, QStringLiteral("SELECT 1")); }) << KnownFailure::ConnectionLost
            << "Communication has been lost with the database server. Please ensure that someone has not "
               "shutdown/re-booted the server. Hollowmere will be terminated!"
            << true << false;
        QTest::newRow("locked row")
            << Throw([] { throw DbError(QStringLiteral("database is locked Unable to fetch row")); })
            << KnownFailure::RecordLocked
            << "Either another user or you (on another form) is editing the record you are trying to access. "
               "Please exit this record and try again later!"
            << false << false;
        QTest::newRow("row changed elsewhere")
            << Throw([] { throw ERecordChanged(QStringLiteral("changed")); }) << KnownFailure::RecordLocked << locked
            << false << false;
        QTest::newRow("row deleted elsewhere")
            << Throw([] { throw ERecordDeleted(QStringLiteral("deleted")); }) << KnownFailure::RecordLocked << locked
            << false << false;
        QTest::newRow("out of memory") << Throw([] { throw std::bad_alloc(); }) << KnownFailure::OutOfResources
                                       << KnownFailureText(KnownFailure::OutOfResources, {}) << false << false;
        QTest::newRow("printer") << Throw([] { throw EPrinterError(QStringLiteral("Out of paper")); })
                                 << KnownFailure::Printer << "Your printer is reporting the following error: Out of paper"
                                 << false << false;
        QTest::newRow("office suite")
            << Throw([] { throw EOleError(QStringLiteral("The converter stopped")); }) << KnownFailure::Ole
            << "The following OLE exception has been generated and is out of our control: The converter stopped"
            << false << false;
        // An empty message marks a failure that must leave no trace: no message, no event and no
        // log.
        QTest::newRow("aborted operation") << Throw([] { Abort(); }) << KnownFailure::Silent << "" << false << false;
        QTest::newRow("other database error")
            << Throw([] { throw DbError(QStringLiteral("no such table: Housez"), QStringLiteral("SELECT * FROM Housez")); })
            << KnownFailure::None << "An unexpected error has occurred: no such table: Housez" << false << true;
        // Something thrown that is not an std::exception has no message of its own, so the name of
        // its type takes that place.
        QTest::newRow("not an std::exception") << Throw([] { throw 42; }) << KnownFailure::None
                                               << "An unexpected error has occurred: int" << false << true;
    }
    void knownFailures()
    {
        QFETCH(Throw, fail);
        QFETCH(KnownFailure, known);
        QFETCH(QString, message);
        QFETCH(bool, ends);
        QFETCH(bool, logged);

        const QStringList before = logsIn(m_logs);
        ExceptionEvent ev;
        try {
            fail();
        } catch (...) {
            // Called inside the catch block, where std::current_exception() still refers to what
            // was thrown.
            ev = CrashReporter::handleException(std::current_exception(), QStringLiteral("test"));
        }
        QCOMPARE(ev.known, known);
        QCOMPARE(ev.endsProgram, ends);
        QCOMPARE(m_endCodes, ends ? QList<int>{1} : QList<int>{});
        QCOMPARE(CrashReporter::closing(), ends);
        const QStringList logs = newLogs(before);
        QCOMPARE(logs.size(), logged ? 1 : 0);
        // The size check above comes first on purpose: it returns when a log is missing, so
        // first() is not reached on an empty list.
        QCOMPARE(ev.logFile, logged ? logs.first() : QString());
        if (message.isEmpty()) {
            QVERIFY(m_messages.isEmpty());
            QVERIFY(m_events.isEmpty());
            return;
        }
        QCOMPARE(m_messages.size(), 1);
        // Only the beginning is compared, because the message for a logged failure goes on to give
        // the path of its log file.
        QVERIFY2(m_messages.first().startsWith(message), qPrintable(m_messages.first()));
        QCOMPARE(m_events.size(), 1);
        QCOMPARE(m_events.first().known, known);
        if (logged) {
            QVERIFY(m_messages.first().contains(QDir::toNativeSeparators(ev.logFile)));
            const QString text = readAll(ev.logFile);
            QVERIFY(text.contains(QStringLiteral("Program: HLM 5.2.0.9")));
            QVERIFY(text.contains(QStringLiteral("Exception: ") + ev.className));
            QVERIFY(text.contains(QStringLiteral("Stack where it was thrown:")));
        }
    }

    void lostConnectionEndsOnce()
    {
        const QStringList before = logsIn(m_logs);
        // The first round switches the reporter to closing, so the second one is classed as
        // Closing. It adds an event and another call to end the program, but no second message.
        for (int i = 0; i < 2; ++i) {
            try {
                throw DbError(QStringLiteral("no connection to the server\n"));
            } catch (...) {
                CrashReporter::handleException(std::current_exception(), QStringLiteral("test"));
            }
        }
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_events.size(), 2);
        QCOMPARE(m_events.at(0).known, KnownFailure::ConnectionLost);
        QCOMPARE(m_events.at(1).known, KnownFailure::Closing);
        QCOMPARE(m_endCodes, (QList<int>{1, 1}));
        QVERIFY(newLogs(before).isEmpty());
    }

    void closingSuppressesReports()
    {
        CrashReporter::setClosing(true);
        const QStringList before = logsIn(m_logs);
        try {
            throw std::runtime_error("while closing");
        } catch (...) {
            CrashReporter::handleException(std::current_exception(), QStringLiteral("test"));
        }
        QVERIFY(newLogs(before).isEmpty());
        QVERIFY(m_messages.isEmpty());
        // Closing silences the log and the message only. The event is still passed on and the
        // program is still asked to end with code 1.
        QCOMPARE(m_events.size(), 1);
        QCOMPARE(m_events.first().known, KnownFailure::Closing);
        QCOMPARE(m_endCodes, QList<int>{1});
    }

    // Whatever escapes an event handler is reported and the program goes on.
    void notifyGuard_data()
    {
        QTest::addColumn<QString>("delivery");
        QTest::newRow("sent") << "sent";
        QTest::newRow("posted") << "posted";
        QTest::newRow("queued slot") << "slot";
    }
    void notifyGuard()
    {
        QFETCH(QString, delivery);
        Thrower thrower;
        // The name is given so that the report's "Where" entry can be checked for both the class
        // and the object name.
        thrower.setObjectName(QStringLiteral("btnBug"));
        const QStringList before = logsIn(m_logs);
        if (delivery == QLatin1String("sent")) {
            QEvent e(QEvent::User);
            // A sent event is handled at once, inside this call. False is what the guard gives
            // back when the handler threw, in place of the handler's own answer.
            QCOMPARE(QCoreApplication::sendEvent(&thrower, &e), false);
        } else if (delivery == QLatin1String("posted")) {
            // Allocated with new because the event queue takes ownership and deletes the event
            // after delivery.
            QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        } else {
            // The throw comes from a queued call and not from a User event, so the check of the
            // "Where" entry is left out for this row.
            QTimer::singleShot(0, &thrower, [] { hlmTestThrowFromHandler(); });
        }
        // Runs the event loop until the report arrives, which posted events and timers need. For
        // the sent event it is already there.
        QTRY_COMPARE(m_events.size(), 1);
        const QStringList logs = newLogs(before);
        QCOMPARE(logs.size(), 1);
        const QString text = readAll(logs.first());
        if (delivery != QLatin1String("slot"))
            QVERIFY2(text.contains(QStringLiteral("Where: Thrower \"btnBug\", event User")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Exception: std::runtime_error")));
        QVERIFY(text.contains(QStringLiteral("Message: thrown from an event handler")));
        const qsizetype thrownAt = text.indexOf(QStringLiteral("Stack where it was thrown:"));
        QVERIFY(thrownAt > 0);
        // The search starts at the heading, so the name must appear in the stack of the throw
        // itself and not merely somewhere earlier in the report.
        QVERIFY2(text.indexOf(QStringLiteral("hlmTestThrowFromHandler"), thrownAt) > thrownAt, qPrintable(text));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_endCodes.isEmpty());
    }

    // A failure while a message is up is reported without another message.
    void failureWhileMessageShown()
    {
        Thrower thrower;
        int nested = 0;
        // The counter allows one nested failure only. Should the reporter show a second message
        // after all, the test then fails on its counts instead of recursing without end.
        m_onMessage = [&] {
            if (nested++ == 0) {
                QEvent e(QEvent::User);
                QCoreApplication::sendEvent(&thrower, &e);
            }
        };
        const QStringList before = logsIn(m_logs);
        QEvent e(QEvent::User);
        QCoreApplication::sendEvent(&thrower, &e);
        // Both failures are logged and passed on as events; only the message is limited to one.
        QCOMPARE(newLogs(before).size(), 2);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_events.size(), 2);
    }

    void failureOnAnotherThread()
    {
        const QStringList before = logsIn(m_logs);
        QThread* worker = QThread::create([] {
            // Caught within the thread's own function, because an exception that leaves it would
            // end the whole process.
            try {
                throw std::runtime_error("worker failed");
            } catch (...) {
                CrashReporter::handleException(std::current_exception(), QStringLiteral("worker"));
            }
        });
        worker->start();
        // wait() blocks without running this thread's event loop. When it returns the log must
        // exist, but the message cannot have been shown yet.
        QVERIFY(worker->wait(10000));
        delete worker;
        QCOMPARE(newLogs(before).size(), 1);
        QVERIFY(readAll(newLogs(before).first()).contains(QStringLiteral("not the main thread")));
        QVERIFY(m_messages.isEmpty()); // shown by the user-interface thread only
        // Now the event loop runs, and the message handed over by the worker appears on this
        // thread.
        QTRY_COMPARE(m_messages.size(), 1);
        QCOMPARE(m_events.size(), 1);
    }

    // No secret of the process reaches a report or its mail.
    void secretsStayOut()
    {
        qputenv("HLM_TEST_SMTP_PASSWORD", kEnvSecret.toUtf8());
        CrashReporter::addSecret(kRegisteredSecret);
        RecordingMailTransport transport;
        // The settings come from a function, so they are worked out when it is called. The
        // transport only records what it would send.
        CrashReporter::setMail(
            [] {
                return CrashReportMailFor(QStringLiteral("smtp.agency.test"), QStringLiteral("branch@agency.test"),
                                          QStringLiteral("branch"), kMailPassword, 587, 1,
                                          QStringLiteral("support@maker.test"));
            },
            &transport);
        const QStringList before = logsIn(m_logs);
        try {
            // The registered secret is placed in the exception's text here and in the description
            // of the place below, so both entries of the report need masking.
            throw std::runtime_error(("login " + kRegisteredSecret + " refused").toStdString());
        } catch (...) {
            CrashReporter::handleException(std::current_exception(), QStringLiteral("Log in as ") + kRegisteredSecret);
        }
        // Removed before the first check, as a failed one returns at once and would leave the
        // variable set for the tests that follow.
        qunsetenv("HLM_TEST_SMTP_PASSWORD");
        const QStringList logs = newLogs(before);
        QCOMPARE(logs.size(), 1);
        const QString text = readAll(logs.first());
        QVERIFY(text.contains(QStringLiteral("Message: login **** refused")));
        QCOMPARE(transport.sent.size(), 1);
        const RecordingMailTransport::Sent& sent = transport.sent.first();
        QCOMPARE(sent.message.from.address, QStringLiteral("branch@agency.test"));
        QCOMPARE(sent.message.replyTo.address, QStringLiteral("branch@agency.test"));
        QCOMPARE(sent.message.to.value(0).address, QStringLiteral("support@maker.test"));
        // The transport still needs the real password to log in. It may appear in these settings
        // but not in the text of the mail, which the loop below checks.
        QCOMPARE(sent.settings.password, kMailPassword);
        QVERIFY(sent.message.plainBody.contains(QStringLiteral("Message: login **** refused")));
        for (const QString& secret : {kEnvSecret, kSettingsSecret, kRegisteredSecret, kMailPassword}) {
            QVERIFY2(!text.contains(secret), qPrintable(secret));
            QVERIFY2(!sent.message.plainBody.contains(secret), qPrintable(secret));
            QVERIFY2(!m_messages.value(0).contains(secret), qPrintable(secret));
        }
    }

    void mailFailureNoted()
    {
        RecordingMailTransport transport;
        transport.failWith = QStringLiteral("Failed to connect to SMTP Host \"smtp.agency.test\" refused");
        CrashReporter::setMail(
            [] {
                return CrashReportMailFor(QStringLiteral("smtp.agency.test"), QStringLiteral("branch@agency.test"),
                                          QString(), QString(), 25, 0, QStringLiteral("support@maker.test"));
            },
            &transport);
        const QStringList before = logsIn(m_logs);
        try {
            throw std::logic_error("broken");
        } catch (...) {
            CrashReporter::handleException(std::current_exception(), QStringLiteral("test"));
        }
        // The attempt is recorded even though the transport is told to fail, so this shows that
        // mailing was tried exactly once.
        QCOMPARE(transport.sent.size(), 1);
        // value(0) gives an empty path when there is no log, and readAll() then gives an empty
        // text, so the check fails cleanly instead of indexing an empty list.
        QVERIFY(readAll(newLogs(before).value(0)).contains(QStringLiteral("Mailing this report failed: Failed to connect")));
    }

    void crashReportMailFor_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("branchEmail");
        QTest::addColumn<QString>("support");
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("mailed");
        QTest::addColumn<int>("encryption");
        QTest::newRow("no TLS") << "smtp.agency.test" << "branch@agency.test" << "support@maker.test" << 0 << true
                                << int(MailNoTls);
        QTest::newRow("STARTTLS") << "smtp.agency.test" << "branch@agency.test" << "support@maker.test" << 1 << true
                                  << int(MailRequiredTls);
        // Method 2 must give the same result as 1, which shows that the choice is between zero and
        // anything above it.
        QTest::newRow("any method above 0") << "smtp.agency.test" << "branch@agency.test" << "support@maker.test" << 2
                                            << true << int(MailRequiredTls);
        // When nothing is to be mailed, the last column is only a filler: the test returns before
        // it compares the encryption.
        QTest::newRow("no server") << "" << "branch@agency.test" << "support@maker.test" << 0 << false << 0;
        QTest::newRow("branch address without @") << "smtp.agency.test" << "branch.agency.test" << "support@maker.test"
                                                  << 0 << false << 0;
        QTest::newRow("no support address") << "smtp.agency.test" << "branch@agency.test" << "" << 0 << false << 0;
    }
    void crashReportMailFor()
    {
        QFETCH(QString, server);
        QFETCH(QString, branchEmail);
        QFETCH(QString, support);
        QFETCH(int, method);
        QFETCH(bool, mailed);
        QFETCH(int, encryption);
        const auto m = CrashReportMailFor(server, branchEmail, QStringLiteral("login"), QStringLiteral("pw"), 2525,
                                          method, support);
        QCOMPARE(m.has_value(), mailed);
        if (!m)
            return;
        QCOMPARE(m->server.host, server);
        QCOMPARE(m->server.port, 2525);
        QCOMPARE(m->server.loginName, QStringLiteral("login"));
        QCOMPARE(m->server.encryptionMethod, encryption);
        QCOMPARE(m->from.address, branchEmail);
        QCOMPARE(m->replyTo.address, branchEmail);
        QCOMPARE(m->to.address, support);
    }

    // A child process installs the reporter and dies: the report is written and
    // the process still ends by the signal.
    void fatalFailures_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("null pointer") << "segv" << SIGSEGV
                                      << QStringList{"Signal: 11 SIGSEGV", "at address 0x0", "hlmTestCrashNullDeref"};
        // No address is expected in this row, as it depends on where the stack ended. The thread's
        // own stack is used up by then, so the report has to be written on a different one.
        QTest::newRow("stack overflow") << "overflow" << SIGSEGV << QStringList{"Signal: 11 SIGSEGV", "hlmTestCrashRecurse"};
        QTest::newRow("abort") << "abort" << SIGABRT << QStringList{"Signal: 6 SIGABRT", "hlmTestCrashAbort"};
        // An exception nobody catches leads to std::terminate() and from there to abort, hence
        // SIGABRT. The report is still expected to name the exception and its message.
        QTest::newRow("uncaught exception")
            << "uncaught" << SIGABRT
            << QStringList{"Exception: std::runtime_error", "Message: nobody catches this", "hlmTestThrowUncaught"};
    }
    void fatalFailures()
    {
        QFETCH(QString, mode);
        QFETCH(int, signal);
        QFETCH(QStringList, expected);
        // Each row has its own data folder, so the check for exactly one log does not depend on
        // the other rows.
        QTemporaryDir data;
        writeSettingsWithSecret(data.path());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Set in the child's environment only; this process keeps its own unchanged.
        env.insert(QStringLiteral("HLM_TEST_SMTP_PASSWORD"), kEnvSecret);
        child.setProcessEnvironment(env);
        // Starts this same executable again. The switch, the mode and the folder are the three
        // arguments main() looks for.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--crash-child"), mode, data.path()});
        QVERIFY(child.waitForFinished(30000));
        // CrashExit means that a signal ended the child, so the reporter did not swallow the
        // failure. On Unix, Qt gives the signal's number as the exit code in that case.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(child.exitCode(), signal);
        const QString folder = QDir(data.path()).filePath(QStringLiteral("Error Logs"));
        const QStringList logs = logsIn(folder);
        QCOMPARE(logs.size(), 1);
        // The name is made of the program's name, eight digits, a hyphen, six digits, an
        // underscore and a further number, so that logs sort by name.
        QVERIFY(QRegularExpression(QStringLiteral("^HLM_\\d{8}-\\d{6}_\\d+\\.log$")).match(logs.first()).hasMatch());
        const QString text = readAll(QDir(folder).filePath(logs.first()));
        QVERIFY(text.contains(QStringLiteral("Program: HLM 5.2.0.9")));
        for (const QString& e : expected)
            QVERIFY2(text.contains(e), qPrintable(e + QStringLiteral("\n") + text));
        QVERIFY(!text.contains(kEnvSecret));
        QVERIFY(!text.contains(kSettingsSecret));
        // The child also has to name the log file on its standard error, so that someone who
        // started it from a terminal can find the report.
        QVERIFY(QString::fromLocal8Bit(child.readAllStandardError()).contains(logs.first()));
    }
};

int main(int argc, char** argv)
{
    // Tested before any application object exists, because the child creates its own in
    // runChild(). Fewer than four arguments means that the mode or the folder is missing, and the
    // normal test run starts.
    if (argc >= 4 && qstrcmp(argv[1], "--crash-child") == 0)
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), argc, argv);
    // The tests that throw from event handlers need this application class: a plain
    // QCoreApplication does not catch what escapes a handler.
    HLMApplication app(argc, argv);
    TestCrashReporter tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_crashreporter.moc"
