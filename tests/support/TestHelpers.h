#pragma once

// Small helpers several tests share: whether the office suite is required,
// and pictures made on the spot.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "shell/common/InstalledSoftware.h"

namespace hlm::test {

// The text of a PDF file as poppler's pdftotext reads it (in its layout
// with layout set); empty when it cannot be read.
inline QString PdfText(const QString& pdf, bool layout = false)
{
    QProcess p;
    QStringList args;
    if (layout)
        args << QStringLiteral("-layout");
    args << pdf << QStringLiteral("-");
    p.start(QStringLiteral("pdftotext"), args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A run that asks for the whole suite (CI, or HLM_TEST_OFFICE_REQUIRED=1)
// fails without LibreOffice instead of skipping.
inline bool OfficeRequired()
{
    const QByteArray asked = qgetenv("HLM_TEST_OFFICE_REQUIRED");
    if (!asked.isEmpty())
        return asked != "0" && asked.toLower() != "false";
    const QByteArray ci = qgetenv("CI");
    return !ci.isEmpty() && ci != "0" && ci.toLower() != "false";
}

// Skips a test that needs LibreOffice where it is missing, and fails it
// where the run asks for the whole suite.
#define HLM_REQUIRE_OFFICE()                                        \
    if (hlm::LibreOfficeProgram().isEmpty()) {                      \
        if (hlm::test::OfficeRequired())                            \
            QFAIL("LibreOffice is needed for this test");           \
        QSKIP("LibreOffice is not installed");                      \
    }

// The Word template tests/fixtures/docx_fixture.py makes (its "make"), given
// the script's path; empty when it cannot be made.
inline QByteArray DocxFixture(const QString& script)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("template.docx"));
    QProcess p;
    p.start(QStringLiteral("python3"), {script, QStringLiteral("make"), file});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A JPEG of one colour.
inline QByteArray Jpeg(const QColor& colour, int width = 30, int height = 20)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

} // namespace hlm::test
