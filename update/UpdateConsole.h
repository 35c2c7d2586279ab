#pragma once

#include "update/UpdateLog.h"

#include <cstdio>

namespace hlm {

// The run's progress where there is no display (an installer on a server, CI):
// each step is printed on a stream as it is logged.
class UpdateConsole final : public UpdateReporter {
public:
    UpdateConsole(const QString& dataFolder, FILE* out = stdout) : UpdateReporter(dataFolder), m_out(out) {}

    void setMessage(const QString& text) override;
    void setTableProgress(const QString&, int) override {}

protected:
    void showStatus(const QString& text) override;
    void showOverall(int, int) override {}

private:
    FILE* m_out;
};

} // namespace hlm
