#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QWidget>
#include <memory>

class QLabel;

namespace hlm {

class TGrid;
class TMemTable;

// The read-only agenda of one day beside a record window's appointment: every
// diary appointment of that day with its times, caption and users, recurring
// ones at their occurrence of that day.
class TDayAgenda : public QWidget {
    Q_OBJECT
public:
    TDayAgenda(QSqlDatabase& db, QWidget* parent = nullptr);
    ~TDayAgenda() override;

    // Opens the day's appointments (an invalid day: today).
    void ShowAppointmentsFor(const QDate& day);
    void Refresh() { ShowAppointmentsFor(m_day); }
    QDate Day() const { return m_day; }
    TMemTable* Appointments() const { return m_rows.get(); }
    TGrid* Grid() const { return m_grid; }

private:
    QSqlDatabase m_db;
    QDate m_day;
    TGrid* m_grid = nullptr;
    QLabel* m_caption = nullptr;
    std::unique_ptr<TMemTable> m_rows;
};

} // namespace hlm
