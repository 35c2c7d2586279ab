/*
 * Runs an office suite's program as a child process to turn one document into another format. The
 * PDF entry point simply passes "pdf" to the general one, which checks its input, copies the
 * document into a temporary work folder, runs the program there, and copies the result out. Each
 * check that fails returns at once through one lambda, which fills the optional error text. The
 * profile, the copied input and the output all live in the work folder, so they go when the call
 * returns.
 */
#include "platform/system/OfficeConverter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <csignal>
#include <unistd.h>

namespace hlm {

namespace {

// The input's extension, kept only when it is a plain short word: the suite
// reads the document kind from it.
QString safeSuffix(const QString& file)
{
    // Lower case comes first, so "Report.DOCX" gives "docx"; a missing, long or unusual extension
    // gives "bin".
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix.isEmpty() || suffix.size() > 8)
        return QStringLiteral("bin");
    for (const QChar c : suffix)
        if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))))
            return QStringLiteral("bin");
    return suffix;
}

} // namespace

bool ConvertWithOffice(const QString& program, const QString& inputFile, const QString& pdfFile, int timeoutMs,
                       QString* error)
{
    return ConvertWithOfficeTo(program, inputFile, pdfFile, QStringLiteral("pdf"), timeoutMs, error);
}

bool ConvertWithOfficeTo(const QString& program, const QString& inputFile, const QString& outputFile,
                         const QString& format, int timeoutMs, QString* error)
{
    const QString& pdfFile = outputFile;
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (program.isEmpty())
        return fail(QStringLiteral("LibreOffice is not installed"));
    if (!QFileInfo(inputFile).isFile())
        return fail(QStringLiteral("The document to convert is missing: ") + inputFile);
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/hlm-office-XXXXXX"));
    if (!work.isValid())
        return fail(QStringLiteral("No work folder for the conversion: ") + work.errorString());
    const QString input = work.filePath(QStringLiteral("document.") + safeSuffix(inputFile));
    const QString out = work.filePath(QStringLiteral("out"));
    if (!QFile::copy(inputFile, input) || !QDir().mkpath(out))
        return fail(QStringLiteral("The document cannot be copied for the conversion"));

    // Declared after the work folder, so it is destroyed before it: the process object is gone
    // when the folder is deleted.
    QProcess process;
    // Both output streams arrive in one, so the failure text below can quote either.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(work.path());
    QStringList arguments = {
        QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString(),
        QStringLiteral("--headless"),   QStringLiteral("--invisible"), QStringLiteral("--nologo"),
        QStringLiteral("--norestore"),  QStringLiteral("--nodefault"), QStringLiteral("--nolockcheck"),
        QStringLiteral("--convert-to"), format,                        QStringLiteral("--outdir"),
        out,                            input};
    // A web page would open in the suite's web editor, which writes no word-processor
    // formats: it is read as a text document instead.
    const QString kind = safeSuffix(inputFile);
    // The input path must stay the last argument, so the filter goes in just before it.
    if (kind == QLatin1String("html") || kind == QLatin1String("htm"))
        arguments.insert(arguments.size() - 1, QStringLiteral("--infilter=HTML (StarWriter)"));
    // A group of its own: the suite's launcher starts the converter as a child,
    // and a conversion out of time is stopped with everything it started.
    process.setChildProcessModifier([] { ::setsid(); });
    process.start(program, arguments);
    // Starting has its own limit of 30 seconds; timeoutMs counts from here on.
    if (!process.waitForStarted(30000))
        return fail(QStringLiteral("LibreOffice could not be started: ") + process.errorString());
    // setsid made the child's process id its group id as well, so the negative number signals the
    // whole group.
    if (!process.waitForFinished(timeoutMs)) {
        ::kill(-pid_t(process.processId()), SIGKILL);
        process.waitForFinished(5000);
        // Rounded up to whole seconds: 1500 ms is reported as 2.
        return fail(QStringLiteral("LibreOffice did not finish the conversion in time (%1 seconds)").arg((timeoutMs + 999) / 1000));
    }
    const QString produced = QDir(out).filePath(QStringLiteral("document.") + format);
    // size() is 0 for a missing file too, so a normal exit that produced nothing also counts as
    // failure.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || QFileInfo(produced).size() <= 0) {
        const QString said = QString::fromLocal8Bit(process.readAll()).trimmed().left(500);
        return fail(QStringLiteral("LibreOffice could not convert the document") + (said.isEmpty() ? QString() : ": " + said));
    }
    // QFile::copy does not overwrite, so an existing target must go first. This happens after the
    // conversion has succeeded, so a failed one leaves the earlier file alone.
    QFile::remove(pdfFile);
    if (!QFile::copy(produced, pdfFile))
        return fail(QStringLiteral("The converted file cannot be written: ") + pdfFile);
    if (error)
        error->clear();
    return true;
}

} // namespace hlm
