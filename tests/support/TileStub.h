#pragma once

// A loopback map-tile server (tests/fixtures/tile_stub.py, see there for its
// routes) that records the paths asked for. The test that uses it defines
// HLM_TEST_FIXTURES as the path of tests/fixtures.

#include "LoopbackStub.h"

#include <QFile>
#include <QString>
#include <QStringList>

#ifndef HLM_TEST_FIXTURES
#error "HLM_TEST_FIXTURES must name the tests/fixtures folder"
#endif

namespace hlm::test {

class TileStub : public LoopbackStub {
public:
    bool start() { return startScript(QStringLiteral(HLM_TEST_FIXTURES "/tile_stub.py"), {logFile()}); }

    // The address template of a route: "tiles", "stall" or "text".
    QString urlTemplate(const QString& route) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2/{z}/{x}/{y}.png").arg(port()).arg(route);
    }

    // The paths asked for so far, oldest first.
    QStringList requests() const
    {
        QFile file(logFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    void clearRequests() { QFile::remove(logFile()); }

private:
    QString logFile() const { return filePath(QStringLiteral("requests.log")); }
};

} // namespace hlm::test
