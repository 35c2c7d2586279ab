/*
 * Collects a text log of how long the start-up steps took. Checkpoint measures from the previous
 * checkpoint, formats the lines worth keeping and restarts the clock.
 */
#include "shell/data/StartupTimings.h"

#include <algorithm>
#include <array>

namespace hlm {

namespace {

// The position is the step number, so a new step must go in at its own number and LastStartupStep
// must grow with it.
const std::array<const char*, LastStartupStep + 1> StepNames = {
    "Started",
    "Created splash screen",
    "Opened user data",
    "Loaded user skin",
    "Set user settings",
    "Checked avail disk space",
    "Checked if wrong version",
    "Checked for PCPlus",
    "Checked if Apps/Props exist",
    "Loaded skin data",
    "Set error log info",
    "Created temp table DiaryInfo",
    "Loaded Diary",
    "Loaded Diary To Do",
    "Created email queue",
    "Checked if Word is installed",
    "Checked if WebView2 is installed",
    "Checked for new help file",
    "Opened All tables",
    "Created Solicitors Lookup Form",
    "Finished",
};

} // namespace

QString StartupStepName(int step)
{
    if (step < FirstStartupStep || step > LastStartupStep)
        return {};
    return QString::fromLatin1(StepNames[std::size_t(step)]);
}

QString StartupTimingLine(const QDateTime& now, qint64 elapsedMs, int step)
{
    // A clock set back between checkpoints gives a negative time, shown as 0. A step of 1234 ms
    // prints as "01.234's".
    const qint64 ms = std::max<qint64>(elapsedMs, 0);
    return now.toString(QStringLiteral("mm:ss:zzz")) + QLatin1Char(' ')
        + QStringLiteral("%1").arg(ms / 1000, 2, 10, QLatin1Char('0')) + QLatin1Char('.')
        + QStringLiteral("%1").arg(ms % 1000, 3, 10, QLatin1Char('0')) + QStringLiteral("'s ")
        + StartupStepName(step) + QStringLiteral("\r\n");
}

bool TStartupTimings::Checkpoint(int step, const QDateTime& now)
{
    if (!ShowStartTimings)
        return false;
    const qint64 elapsed = StartTimingsBegin.isValid() ? StartTimingsBegin.msecsTo(now) : 0;
    // Exactly 100 ms is not yet slow.
    const bool write = elapsed > 100 || step == FirstStartupStep || step == LastStartupStep;
    if (write)
        StartTimingsString += StartupTimingLine(now, elapsed, step);
    // Restarting after an unwritten step too keeps its time out of the next one.
    StartTimingsBegin = now;
    return write;
}

} // namespace hlm
