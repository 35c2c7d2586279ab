#pragma once

#include "platform/net/SmtpClient.h"

#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

namespace hlm {

// Failures the program explains with a message of its own instead of an error
// report. Silent ones (a deliberate abort of an operation) need no word at all.
enum class KnownFailure {
    None,           // unexpected: an error report is written
    Silent,
    Closing,        // any failure once the program is closing
    ConnectionLost, // the database server cannot be reached any more
    RecordLocked,   // a row is locked, or was changed or deleted, by another user
    OutOfResources,
    Printer,
    Ole,            // the office suite's automation failed
};

// A failure of printing, raised by printing code with the printer's own words.
class EPrinterError : public std::runtime_error {
public:
    explicit EPrinterError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A failure of the office suite's automation (the document converter),
// raised with the suite's own words; nothing this program can put right.
class EOleError : public std::runtime_error {
public:
    explicit EOleError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// What the reporter made of one exception; the main window receives it.
struct ExceptionEvent {
    QString where;      // what was being done: the receiver and event, say
    QString className;  // the exception's type
    QString message;    // its text, secrets masked
    KnownFailure known = KnownFailure::None;
    QString userText;   // the message shown to the user; empty: none
    QString logFile;    // the error report written; empty: none
    bool endsProgram = false;
};

// The exception's kind, type name and text (for a database error also its
// statement) without acting on it.
struct FailureDescription {
    KnownFailure known = KnownFailure::None;
    QString className;
    QString message;
    QString statement;
    const void* object = nullptr; // the thrown object, to find where it was thrown
};
FailureDescription DescribeFailure(std::exception_ptr failure);

// The message of a known failure ("" for None, Silent and Closing).
QString KnownFailureText(KnownFailure known, const QString& message);

// Where an error report goes by mail. The password is only handed to the
// transport; reports never contain it.
struct CrashReportMail {
    MailServerSettings server;
    MailAddress from;
    MailAddress replyTo;
    MailAddress to;
};

// The mail settings from this branch's: only when the branch has a mail server
// and its address holds "@" (and a support address is set). Sender and reply
// address are the branch's; the login is the validated one; the connection
// starts in the clear and must switch to TLS when the branch's encryption
// method is above 0, since the login is sent.
std::optional<CrashReportMail> CrashReportMailFor(const QString& mailServer, const QString& branchEmail,
                                                  const QString& loginName, const QString& password, int port,
                                                  int encryptionMethod, const QString& supportAddress);

// The program's crash reporter. install() once, as early as the data folder is
// known; after that:
// - a fatal signal (SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS) writes a report
//   with the stack and the process still dies of the signal;
// - an exception nobody catches (std::terminate) writes a report with the stack
//   where it was thrown, then the process aborts;
// - an exception escaping an event handler is caught by HLMApplication::notify
//   and given to handleException: known failures get their message, anything
//   else a report, and the program goes on.
// Reports are files in "Error Logs" of the data folder, each with a new name.
// They hold no environment, settings or registered secrets.
class CrashReporter {
public:
    using EventHandler = std::function<void(const ExceptionEvent&)>;
    using MessagePresenter = std::function<void(const QString& text)>;
    using ProgramEnder = std::function<void(int exitCode)>;
    using MailProvider = std::function<std::optional<CrashReportMail>()>;

    // Creates "Error Logs" in the data folder when missing (DataFolderError
    // when it cannot) and installs the handlers. Again: a new folder or name.
    static void install(const QString& dataFolder, const QString& programName, const QString& version);
    static bool isInstalled();
    static QString logFolder();

    // Called for every exception handled here, before its message is shown.
    static void setEventHandler(EventHandler handler);
    // Shows a message (error kind, OK). Without one, messages go to stderr.
    static void setMessagePresenter(MessagePresenter presenter);
    // Ends the program after a lost connection or a failure while closing.
    // Without one, the application's event loops are left with the code.
    static void setProgramEnder(ProgramEnder ender);
    // Asked for the mail settings each time a report is written; reports are
    // mailed only when it gives some. The transport is not owned.
    static void setMail(MailProvider provider, MailTransport* transport);
    // A text never written into a report or its mail (a password, a key).
    static void addSecret(const QString& secret);
    static void clearSecrets();

    // Set once the program is closing: from then on every failure ends it
    // without a report or a message.
    static void setClosing(bool closing);
    static bool closing();

    // Acts on a caught exception as described above; never throws. Off the
    // user-interface thread the report is written at once and the rest is left
    // to that thread.
    static ExceptionEvent handleException(std::exception_ptr failure, const QString& where);

    // The text of an error report (also the body of its mail).
    static QString reportText(const FailureDescription& failure, const QString& where);
};

} // namespace hlm
