#pragma once

#include <QDateTime>
#include <QString>

namespace hlm {

// The steps of the program's start-up, 0 "Started" to 20 "Finished".
inline constexpr int FirstStartupStep = 0;
inline constexpr int LastStartupStep = 20;
// The step's name; empty outside 0..20.
QString StartupStepName(int step);

// The timing log of the start-up, kept when the program is started with
// /SHOWTIMINGS. The main window calls Checkpoint at each step and, when it has
// a splash window, advances the splash's progress bar for every step but 0.
struct TStartupTimings {
    bool ShowStartTimings = false;
    QDateTime AbsoluteTimingsBegin; // the start of the login
    QDateTime StartTimingsBegin; // the last checkpoint
    QString StartTimingsString;  // the collected log

    // Notes the step at `now`: a line for steps slower than 100 ms and always
    // for the first and last step; the clock restarts either way. Returns
    // whether a line was written.
    bool Checkpoint(int step, const QDateTime& now);
};

// One line of the log: "mm:ss:zzz SS.mmm's <step name>" and CR LF, where the
// first part is the time of day at `now` and the second the time the step took.
QString StartupTimingLine(const QDateTime& now, qint64 elapsedMs, int step);

} // namespace hlm
