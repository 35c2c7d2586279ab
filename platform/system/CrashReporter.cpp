/*
 * Turns an exception into a description, a masked report, a log file, a mail where one is set up
 * and a message to the user. handleException drives the caught case: DescribeFailure sorts the
 * exception, reportText, writeReport and mailReport deal with failures of no known kind, and actOn
 * shows the message and ends the program on the application's thread. onTerminate covers
 * exceptions that nobody caught, and the crash log's own handler covers fatal signals. They share
 * one ReporterState, which install must fill before reports can be written.
 */
#include "platform/system/CrashReporter.h"

#include "platform/system/CrashLogFile.h"
#include "platform/db/Dataset.h"
#include "platform/db/DbError.h"
#include "platform/system/ThrowTrace.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSysInfo>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cxxabi.h>
#include <execinfo.h>
#include <memory>
#include <new>
#include <typeinfo>
#include <unistd.h>

namespace hlm {

namespace {

// The mutex guards the settings, the handlers and the secrets. Code that needs them copies them
// out under the lock and calls them after letting go, so a handler may use CrashReporter itself.
// The two atomics are read without the lock.
struct ReporterState {
    QMutex mutex;
    bool installed = false;
    QString folder;
    QString program;
    QString version;
    QByteArray filePrefix;
    QStringList secrets; // longest first
    CrashReporter::EventHandler onEvent;
    CrashReporter::MessagePresenter present;
    CrashReporter::ProgramEnder endProgram;
    CrashReporter::MailProvider mail;
    // Not owned here: it must stay valid until setMail puts another, or null, in its place.
    MailTransport* transport = nullptr;
    std::terminate_handler previousTerminate = nullptr;
    std::atomic<bool> closing{false};
    std::atomic<int> presenting{0};
};

// Never destroyed: a failure during the program's own exit still finds it.
ReporterState& state()
{
    static ReporterState* s = new ReporterState;
    return *s;
}

const QString Mask = QStringLiteral("****");

QString demangle(const char* name)
{
    int status = 0;
    // The demangler returns memory from malloc, hence std::free. A name it cannot read is kept as
    // it is; "N3hlm7DbErrorE" becomes "hlm::DbError".
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && plain ? plain.get() : name);
}

// "module(mangled+0x1f) [0x...]" with the function's name made readable.
QStringList symbolize(void* const* frames, int n)
{
    QStringList out;
    char** symbols = backtrace_symbols(frames, n);
    for (int i = 0; i < n; ++i) {
        // backtrace_symbols gives null when memory runs out; the bare addresses still identify the
        // frames.
        QString line = symbols ? QString::fromLocal8Bit(symbols[i]) : QStringLiteral("[%1]").arg(quintptr(frames[i]), 0, 16);
        const qsizetype open = line.indexOf(QLatin1Char('('));
        const qsizetype plus = open < 0 ? -1 : line.indexOf(QLatin1Char('+'), open);
        // Needs at least one character between the bracket and the plus: "module(+0x1f)" names no
        // function and is left alone.
        if (open >= 0 && plus > open + 1)
            line = line.left(open + 1) + demangle(line.mid(open + 1, plus - open - 1).toLatin1().constData()) + line.mid(plus);
        out << QStringLiteral("  #%1 %2").arg(i).arg(line);
    }
    // The array and its strings are one block, so a single free releases them all.
    std::free(symbols);
    return out;
}

QString masked(QString text, const QStringList& secrets)
{
    // Relies on the list being ordered longest first; addSecret keeps it so.
    for (const QString& s : secrets)
        text.replace(s, Mask);
    return text;
}

QString masked(const QString& text)
{
    ReporterState& s = state();
    // The mutex is not recursive, so this overload must not be called by code that already holds
    // it.
    QMutexLocker lock(&s.mutex);
    return masked(text, s.secrets);
}

QByteArray fileNamePrefix(const QString& program)
{
    QByteArray out;
    for (QChar c : program) {
        // Keeps only ASCII letters and digits, at most 40, so the name suits any file system:
        // "Mail Server 2" gives "MailServer2". A name with none of them gives "Error".
        if (c.isLetterOrNumber() && c.unicode() < 128)
            out += char(c.unicode());
        if (out.size() == 40)
            break;
    }
    return out.isEmpty() ? QByteArrayLiteral("Error") : out;
}

QByteArray headerText(const QString& program, const QString& version)
{
    // Used for the signal handler's log and for reportText, so both kinds of report begin alike.
    return QStringLiteral("Error report\nProgram: %1 %2\n").arg(program, version).toUtf8();
}

QString writeReport(const QString& text)
{
    ReporterState& s = state();
    QByteArray folder;
    QByteArray prefix;
    {
        QMutexLocker lock(&s.mutex);
        // An empty result means that no file was made, either because install has not run or
        // because the file could not be opened; callers test for it.
        if (!s.installed)
            return {};
        folder = QFile::encodeName(s.folder);
        prefix = s.filePrefix;
    }
    crashlog::FixedText path;
    const int fd = crashlog::createLogFile(folder.constData(), prefix.constData(), std::time(nullptr), long(::getpid()), path);
    if (fd < 0) {
        std::fprintf(stderr, "The error report cannot be written in %s\n", folder.constData());
        return {};
    }
    const QByteArray bytes = text.toUtf8();
    crashlog::writeAll(fd, bytes.constData(), std::size_t(bytes.size()));
    ::close(fd);
    return QFile::decodeName(path.text());
}

void appendToReport(const QString& file, const QString& line)
{
    QFile f(file);
    if (f.open(QIODevice::Append | QIODevice::Text))
        f.write((line + QLatin1Char('\n')).toUtf8());
}

void mailReport(const QString& text, const QString& file)
{
    ReporterState& s = state();
    CrashReporter::MailProvider provider;
    MailTransport* transport = nullptr;
    QString subject;
    {
        QMutexLocker lock(&s.mutex);
        provider = s.mail;
        transport = s.transport;
        subject = QStringLiteral("Error report of %1 %2").arg(s.program, s.version);
    }
    if (!provider || !transport)
        return;
    // Called without the lock, as the provider is outside code that may take time or call back. It
    // can decline by returning nothing.
    const std::optional<CrashReportMail> mail = provider();
    if (!mail)
        return;
    // The mail password may not have been registered with addSecret, so it is masked separately in
    // the body and in the failure text.
    const QStringList password = mail->server.password.isEmpty() ? QStringList() : QStringList{mail->server.password};
    MailMessage msg;
    msg.from = mail->from;
    msg.replyTo = mail->replyTo;
    msg.to = {mail->to};
    msg.subject = subject;
    msg.plainBody = masked(text, password);
    QString failure;
    // A failed mailing is only noted at the end of the log. Reporting it as a failure of its own
    // could try to mail again without end.
    if (!transport->send(mail->server, msg, &failure) && !file.isEmpty())
        appendToReport(file, QStringLiteral("\nMailing this report failed: %1").arg(masked(masked(failure, password))));
}

QString unexpectedNotice(const ExceptionEvent& ev)
{
    // An exception with no text, such as a thrown int, is shown by its class name.
    const QString what = ev.message.isEmpty() ? ev.className : ev.message;
    if (ev.logFile.isEmpty())
        return QStringLiteral("An unexpected error has occurred: %1").arg(what);
    return QStringLiteral("An unexpected error has occurred: %1\n\nThe details have been saved in %2")
        .arg(what, QDir::toNativeSeparators(ev.logFile));
}

// The event, the message and the end of the program: on the user-interface thread.
void actOn(const ExceptionEvent& ev)
{
    ReporterState& s = state();
    CrashReporter::EventHandler onEvent;
    CrashReporter::MessagePresenter present;
    CrashReporter::ProgramEnder endProgram;
    {
        // The handlers are copied so that they run unlocked; one that called a setter under the
        // lock would wait for itself.
        QMutexLocker lock(&s.mutex);
        onEvent = s.onEvent;
        present = s.present;
        endProgram = s.endProgram;
    }
    try {
        if (onEvent)
            onEvent(ev);
        // A failure while a message is up (a repaint that fails again, say)
        // is reported without stacking another message on it.
        if (!ev.userText.isEmpty() && s.presenting.load() == 0) {
            ++s.presenting;
            // Counts down when the block is left, also when the presenter throws; otherwise no
            // later message would be shown.
            struct Done {
                std::atomic<int>& n;
                ~Done() { --n; }
            } done{s.presenting};
            if (present)
                present(ev.userText);
            else
                std::fprintf(stderr, "%s\n", qPrintable(ev.userText));
        }
    } catch (...) {
        // The handlers of a failure must not raise another one.
    }
    // Stands outside the try block, so the program still ends when a handler above has thrown.
    if (ev.endsProgram) {
        if (endProgram)
            endProgram(1);
        else
            QCoreApplication::exit(1);
    }
}

[[noreturn]] void onTerminate()
{
    static std::atomic<bool> entered{false};
    // Only the first call writes a report. Another thread, or a failure inside the reporting, goes
    // straight on to the ending below.
    if (!entered.exchange(true)) {
        try {
            FailureDescription f;
            // The pointer is null when terminate was called with no exception being handled, and
            // DescribeFailure would then have nothing to tell.
            if (std::exception_ptr e = std::current_exception()) {
                f = DescribeFailure(e);
            } else {
                f.className = QStringLiteral("(none)");
                f.message = QStringLiteral("std::terminate was called without an exception");
            }
            const QString file = writeReport(CrashReporter::reportText(f, QStringLiteral("uncaught exception (std::terminate)")));
            if (!file.isEmpty())
                std::fprintf(stderr, "Uncaught exception; error report written to %s\n", QFile::encodeName(file).constData());
        } catch (...) {
        }
    }
    // The report is written: the abort below need not write another.
    crashlog::releaseAbortSignal();
    // A previous handler is expected not to return; the abort below ends the process if it does.
    if (std::terminate_handler previous = state().previousTerminate)
        previous();
    std::abort();
}

// typeid on the reference gives the class actually thrown, not the one named in the catch clause.
// The cast to void gives the address of the whole object, which reportText passes to
// FindThrowTrace.
template<class E>
void fill(FailureDescription& d, const E& e, KnownFailure known = KnownFailure::None)
{
    d.known = known;
    d.className = demangle(typeid(e).name());
    d.message = QString::fromUtf8(e.what());
    d.object = dynamic_cast<const void*>(&e);
}

} // namespace

// Rethrows the exception and lets the catch clauses sort it. The first clause that fits wins, so
// the one for std::exception must stay behind the special ones. A null pointer gives a description
// with nothing filled in.
FailureDescription DescribeFailure(std::exception_ptr failure)
{
    FailureDescription d;
    if (!failure)
        return d;
    try {
        std::rethrow_exception(failure);
    } catch (const EAbort& e) {
        fill(d, e, KnownFailure::Silent);
    } catch (const DbError& e) {
        // Only a lost connection and a locked record are known kinds here. Other database errors
        // stay None and so get a full report, with the statement that failed.
        fill(d, e, e.kind() == DbError::ConnectionLost ? KnownFailure::ConnectionLost
                   : e.kind() == DbError::RecordLocked ? KnownFailure::RecordLocked
                                                       : KnownFailure::None);
        d.statement = e.statement();
    } catch (const ERecordChanged& e) {
        fill(d, e, KnownFailure::RecordLocked);
    } catch (const ERecordDeleted& e) {
        fill(d, e, KnownFailure::RecordLocked);
    } catch (const std::bad_alloc& e) {
        fill(d, e, KnownFailure::OutOfResources);
    } catch (const EPrinterError& e) {
        fill(d, e, KnownFailure::Printer);
    } catch (const EOleError& e) {
        fill(d, e, KnownFailure::Ole);
    } catch (const std::exception& e) {
        fill(d, e);
    } catch (...) {
        // Reached by types outside std::exception: throw 5 gives the class name "int" and leaves
        // the message empty.
        const std::type_info* type = abi::__cxa_current_exception_type();
        d.className = type ? demangle(type->name()) : QStringLiteral("(unknown)");
    }
    return d;
}

// Only the printer and OLE texts carry the exception's own message; the others are fixed. An empty
// result makes actOn show nothing.
QString KnownFailureText(KnownFailure known, const QString& message)
{
    switch (known) {
    case KnownFailure::ConnectionLost:
        return QStringLiteral("Communication has been lost with the database server. Please ensure that someone has "
                              "not shutdown/re-booted the server") + QStringLiteral(". ")
            + QStringLiteral("Hollowmere will be terminated!");
    case KnownFailure::RecordLocked:
        return QStringLiteral("Either another user or you (on another form) is editing the record you are trying to "
                              "access. Please exit this record and try again later!");
    case KnownFailure::OutOfResources:
        return QStringLiteral("You have used up all of the Windows memory or resources available to you. If you are "
                              "in the image capture screen this is probably because you have too many large images "
                              "open at once. Please try loading fewer images at a time!");
    case KnownFailure::Printer:
        return QStringLiteral("Your printer is reporting the following error") + QStringLiteral(": ") + message;
    case KnownFailure::Ole:
        return QStringLiteral("The following OLE exception has been generated and is out of our control")
            + QStringLiteral(": ") + message;
    // These kinds are named instead of using a default, so that a compiler can warn when a new
    // kind is added without a text.
    case KnownFailure::None:
    case KnownFailure::Silent:
    case KnownFailure::Closing:
        break;
    }
    return {};
}

std::optional<CrashReportMail> CrashReportMailFor(const QString& mailServer, const QString& branchEmail,
                                                  const QString& loginName, const QString& password, int port,
                                                  int encryptionMethod, const QString& supportAddress)
{
    // Without a server, a sender containing "@" and a support address no mail can go out, so
    // nothing is returned and mailReport stops there.
    if (mailServer.trimmed().isEmpty() || !branchEmail.contains(QLatin1Char('@')) || supportAddress.trimmed().isEmpty())
        return std::nullopt;
    CrashReportMail m;
    m.server.host = mailServer.trimmed();
    m.server.port = port;
    m.server.loginName = loginName;
    m.server.password = password;
    // Any method above 0 demands TLS; 0 and negative values send without it.
    m.server.encryptionMethod = encryptionMethod > 0 ? MailRequiredTls : MailNoTls;
    m.from.address = branchEmail.trimmed();
    m.replyTo.address = branchEmail.trimmed();
    m.to.address = supportAddress.trimmed();
    return m;
}

void CrashReporter::install(const QString& dataFolder, const QString& programName, const QString& version)
{
    const QString folder = QDir(dataFolder).filePath(QStringLiteral("Error Logs"));
    // Done first, so that a folder that cannot be made throws before any state or handler has
    // changed.
    if (!QDir().mkpath(folder))
        throw DataFolderError(QStringLiteral("The folder \"%1\" cannot be created.").arg(QDir::toNativeSeparators(folder)));
    ReporterState& s = state();
    QByteArray prefix = fileNamePrefix(programName);
    {
        QMutexLocker lock(&s.mutex);
        s.folder = folder;
        s.program = programName;
        s.version = version;
        s.filePrefix = prefix;
        s.installed = true;
    }
    // configure copies its texts, so these temporaries may go at once. It must come before
    // installSignalHandlers, because the handler writes no log until the folder is set.
    crashlog::configure(QFile::encodeName(folder).constData(), prefix.constData(),
                        headerText(programName, version).constData());
    crashlog::installSignalHandlers();
    SetThrowTracing(true);
    const std::terminate_handler previous = std::set_terminate(onTerminate);
    // On a second install the handler replaced is onTerminate itself; storing it would make
    // onTerminate call itself without end.
    if (previous != onTerminate)
        s.previousTerminate = previous;
}

bool CrashReporter::isInstalled()
{
    QMutexLocker lock(&state().mutex);
    return state().installed;
}

QString CrashReporter::logFolder()
{
    QMutexLocker lock(&state().mutex);
    return state().folder;
}

void CrashReporter::setEventHandler(EventHandler handler)
{
    QMutexLocker lock(&state().mutex);
    state().onEvent = std::move(handler);
}

void CrashReporter::setMessagePresenter(MessagePresenter presenter)
{
    QMutexLocker lock(&state().mutex);
    state().present = std::move(presenter);
}

void CrashReporter::setProgramEnder(ProgramEnder ender)
{
    QMutexLocker lock(&state().mutex);
    state().endProgram = std::move(ender);
}

void CrashReporter::setMail(MailProvider provider, MailTransport* transport)
{
    QMutexLocker lock(&state().mutex);
    state().mail = std::move(provider);
    state().transport = transport;
}

void CrashReporter::addSecret(const QString& secret)
{
    // Replacing an empty text would put the mask around every character of a report.
    if (secret.isEmpty())
        return;
    QMutexLocker lock(&state().mutex);
    QStringList& list = state().secrets;
    if (list.contains(secret))
        return;
    list << secret;
    // Longest first, so that a secret that begins with another is masked whole: with "abcd" and
    // "ab", "abcd" becomes "****", while the other order would leave "****cd".
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

void CrashReporter::clearSecrets()
{
    QMutexLocker lock(&state().mutex);
    state().secrets.clear();
}

void CrashReporter::setClosing(bool closing)
{
    // Once set, handleException treats later failures as part of the closing: no report, no mail
    // and no message.
    state().closing.store(closing);
}

bool CrashReporter::closing()
{
    return state().closing.load();
}

QString CrashReporter::reportText(const FailureDescription& failure, const QString& where)
{
    QString program;
    QString version;
    {
        // Held only for the copy, since masked takes the same mutex at the end of this method.
        QMutexLocker lock(&state().mutex);
        program = state().program;
        version = state().version;
    }
    const bool mainThread = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    // Skipping empty parts drops the one after the header's last line break, which would show as a
    // blank line.
    QStringList lines = QString::fromUtf8(headerText(program, version)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QDateTime now = QDateTime::currentDateTime();
    // Fixing the offset makes the ISO text carry it, as in "2024-07-01T12:00:00+01:00", so the
    // moment stays clear when the clocks change.
    lines << QStringLiteral("Time: %1").arg(now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate))
          << QStringLiteral("Process: %1%2").arg(::getpid()).arg(mainThread ? QString() : QStringLiteral(", not the main thread"))
          << QStringLiteral("System: %1, Qt %2").arg(QSysInfo::prettyProductName(), QString::fromLatin1(qVersion()))
          << QStringLiteral("Where: %1").arg(where)
          << QStringLiteral("Exception: %1").arg(failure.className)
          << QStringLiteral("Message: %1").arg(failure.message);
    if (!failure.statement.isEmpty())
        lines << QStringLiteral("Statement: %1").arg(failure.statement);
    ThrowTrace thrown;
    // The throw's stack is gone by the time the exception is caught, so it is looked up by the
    // object's address. When none is found, only the reporting stack below is listed.
    if (FindThrowTrace(failure.object, thrown))
        lines << QString() << QStringLiteral("Stack where it was thrown:") << symbolize(thrown.frames, thrown.depth);
    void* frames[64];
    const int depth = backtrace(frames, 64);
    lines << QString() << QStringLiteral("Stack where it was reported:") << symbolize(frames, depth);
    // Masking the finished text covers the message, the statement and the stack lines in one go.
    return masked(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

// Returns the event to the caller whatever happens. On another thread that can be before the user
// has seen the message, as actOn is then only queued.
ExceptionEvent CrashReporter::handleException(std::exception_ptr failure, const QString& where)
{
    ExceptionEvent ev;
    try {
        const FailureDescription f = DescribeFailure(failure);
        ev.where = masked(where);
        ev.className = f.className;
        ev.message = masked(f.message);
        ev.known = f.known;
        // A silent exception leaves no log and does not reach the event handler.
        if (f.known == KnownFailure::Silent)
            return ev;
        // While closing, the event handler still hears of the failure, but with no text or log,
        // and actOn asks for the end of the program again.
        if (closing() || QCoreApplication::closingDown()) {
            ev.known = KnownFailure::Closing;
            ev.endsProgram = true;
        } else if (f.known == KnownFailure::None) {
            const QString text = reportText(f, where);
            // The file comes before the mail, so a failed mailing has a log to be noted in, and
            // before the notice, which names the file.
            ev.logFile = writeReport(text);
            mailReport(text, ev.logFile);
            ev.userText = unexpectedNotice(ev);
        } else {
            ev.userText = KnownFailureText(f.known, ev.message);
            // Of the known kinds only a lost connection ends the program; after a locked record or
            // a printer error the user can go on. The flag is set before actOn, so it already
            // holds while the message is up.
            ev.endsProgram = f.known == KnownFailure::ConnectionLost;
            // Whatever fails while the program winds down is not reported again.
            if (ev.endsProgram)
                setClosing(true);
        }
        QCoreApplication* app = QCoreApplication::instance();
        // Messages belong on the application's thread. From another thread a copy of the event is
        // queued and handled when the application's event loop reaches it; with no application
        // object, actOn runs here.
        if (!app || QThread::currentThread() == app->thread())
            actOn(ev);
        else
            QMetaObject::invokeMethod(app, [ev] { actOn(ev); }, Qt::QueuedConnection);
    } catch (...) {
        // Reporting a failure must never fail the program.
    }
    return ev;
}

} // namespace hlm
