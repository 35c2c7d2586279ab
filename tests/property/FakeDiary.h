#pragma once

#include "shell/main/DiaryAppointments.h"

#include <QWidget>

namespace hlm::test {

// A diary that keeps its appointments as Diary rows and counts the reloads,
// registered as the program's diary while it lives.
class FakeDiary final : public QWidget, public IDiaryAppointments {
public:
    FakeDiary() { SetGlobalDiaryWindow(this); }
    ~FakeDiary() override { SetGlobalDiaryWindow(nullptr); }

    std::optional<TDiaryAppointment> FindSchedulerEvent(QSqlDatabase& db, const QString& parentGUID,
                                                        const QString& appointType) override
    {
        return DiaryRows::Find(db, parentGUID, appointType);
    }
    void PostAppointment(db::Unit& unit, TDiaryAppointment& a) override { DiaryRows::Post(unit, a, Now); }
    void DeleteSchedulerEvents(db::Unit& unit, const QString& parentGUID, const QString& appointType) override
    {
        DiaryRows::Delete(unit, parentGUID, appointType);
    }
    void AppointmentsChanged() override { ++Reloads; }

    QDateTime Now;
    int Reloads = 0;
};

} // namespace hlm::test
