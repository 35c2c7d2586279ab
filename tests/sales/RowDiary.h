#pragma once

#include "shell/main/DiaryAppointments.h"

#include <QWidget>

namespace hlm::test {

// The program's diary while it lives, keeping its entries as Diary rows
// stamped at the given time.
class RowDiary final : public QWidget, public IDiaryAppointments {
public:
    explicit RowDiary(const QDateTime& now) : m_now(now) { SetGlobalDiaryWindow(this); }
    ~RowDiary() override { SetGlobalDiaryWindow(nullptr); }
    std::optional<TDiaryAppointment> FindSchedulerEvent(QSqlDatabase& db, const QString& parentGUID,
                                                        const QString& appointType) override
    {
        return DiaryRows::Find(db, parentGUID, appointType);
    }
    void PostAppointment(db::Unit& unit, TDiaryAppointment& a) override { DiaryRows::Post(unit, a, m_now); }
    void DeleteSchedulerEvents(db::Unit& unit, const QString& parentGUID, const QString& appointType) override
    {
        DiaryRows::Delete(unit, parentGUID, appointType);
    }
    QList<TSchedulerResource> DiaryUsers() const override { return Users; }
    // The users whose columns appointment panels show.
    QList<TSchedulerResource> Users;

private:
    QDateTime m_now;
};

} // namespace hlm::test
