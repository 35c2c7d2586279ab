#pragma once

#include "schema/UpdateProgress.h"

#include <QString>

namespace hlm {

// Update.Log in the data folder: one line per step, "<date> <time> <text>" with
// the short date and long time formats. It holds the last run only.
class UpdateLogFile {
public:
    explicit UpdateLogFile(const QString& dataFolder);
    static QString fileName(const QString& dataFolder);
    QString path() const { return m_path; }
    void remove();
    // Opened and closed for every line, so the log is complete whenever the run stops.
    void write(const QString& text);

private:
    QString m_path;
};

// The progress sink of a run: every line reaches the log; the views show it.
class UpdateReporter : public UpdateProgress {
public:
    explicit UpdateReporter(const QString& dataFolder) : m_log(dataFolder) {}

    UpdateLogFile& log() { return m_log; }
    void WriteLog(const QString& text) override { m_log.write(text); }
    void WriteLogAndPanel(const QString& text) override;
    QString statusText() const override { return m_status; }
    void setStatusText(const QString& text) override;

    // The overall bar: from 0 to maximum, one step per table and per later step.
    void startOverall(int maximum);
    void advanceOverall() override;
    void finishOverall();
    int overallPosition() const { return m_overall; }
    int overallMaximum() const { return m_overallMax; }

    // The message in the middle of the window.
    virtual void setMessage(const QString& text) = 0;

protected:
    // The status line changed.
    virtual void showStatus(const QString& text) = 0;
    virtual void showOverall(int position, int maximum) = 0;

private:
    UpdateLogFile m_log;
    QString m_status;
    int m_overall = 0;
    int m_overallMax = 0;
};

} // namespace hlm
