#pragma once

#include <QString>

namespace hlm {

// Where the create-or-restructure engine reports: the Update window and a console
// run implement it. Log lines go to Update.Log; the status line is the window's
// bottom label; the table bar follows one table's restructure, the overall bar the run.
class UpdateProgress {
public:
    virtual ~UpdateProgress() = default;
    // One line into the log only.
    virtual void WriteLog(const QString& text) = 0;
    // The status line shows the text, and the log gets it.
    virtual void WriteLogAndPanel(const QString& text) = 0;
    virtual QString statusText() const = 0;
    // Sets the status line without logging (restoring an earlier text).
    virtual void setStatusText(const QString& text) = 0;
    // The per-table bar: its caption (empty for none) and position 0..100.
    virtual void setTableProgress(const QString& caption, int percent) = 0;
    // Moves the overall bar on by one.
    virtual void advanceOverall() = 0;
};

// The log line of a step whose work is not there yet: said, rather than logging
// work that was not done.
inline QString NothingToDoYet(const QString& step)
{
    return step + QStringLiteral(": nothing to do yet");
}

// Reports nowhere: for callers that only want the work done.
class NullUpdateProgress final : public UpdateProgress {
public:
    void WriteLog(const QString&) override {}
    void WriteLogAndPanel(const QString& text) override { m_status = text; }
    QString statusText() const override { return m_status; }
    void setStatusText(const QString& text) override { m_status = text; }
    void setTableProgress(const QString&, int) override {}
    void advanceOverall() override {}

private:
    QString m_status;
};

} // namespace hlm
