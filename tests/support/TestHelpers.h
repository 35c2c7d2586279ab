#pragma once

// Small helpers several tests share: whether the office suite is required,
// and pictures made on the spot.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace hlm::test {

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
