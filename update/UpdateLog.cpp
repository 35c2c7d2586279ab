/*
 * Writes the run's log file and keeps the status text and overall position that the views display.
 * The reporter stores each new value before calling the view's show method. startOverall must come
 * before advanceOverall, since the maximum is 0 until then and the position could not move.
 */
#include "update/UpdateLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <algorithm>

namespace hlm {

UpdateLogFile::UpdateLogFile(const QString& dataFolder) : m_path(fileName(dataFolder)) {}

QString UpdateLogFile::fileName(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("Update.Log"));
}

void UpdateLogFile::remove()
{
    QFile::remove(m_path);
}

void UpdateLogFile::write(const QString& text)
{
    QFile f(m_path);
    // A log that cannot be opened loses the line but does not stop the update.
    if (!f.open(QIODevice::Append | QIODevice::Text))
        return;
    const QDateTime now = QDateTime::currentDateTime();
    f.write((now.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss ")) + text + QLatin1Char('\n')).toUtf8());
}

void UpdateReporter::WriteLogAndPanel(const QString& text)
{
    setStatusText(text);
    WriteLog(text);
}

void UpdateReporter::setStatusText(const QString& text)
{
    m_status = text;
    showStatus(text);
}

void UpdateReporter::startOverall(int maximum)
{
    m_overallMax = maximum;
    m_overall = 0;
    showOverall(m_overall, m_overallMax);
}

void UpdateReporter::advanceOverall()
{
    // Extra steps beyond the maximum leave the bar full.
    m_overall = std::min(m_overall + 1, m_overallMax);
    showOverall(m_overall, m_overallMax);
}

void UpdateReporter::finishOverall()
{
    // Fills the bar even when fewer steps were reported than planned.
    m_overall = m_overallMax;
    showOverall(m_overall, m_overallMax);
}

} // namespace hlm
