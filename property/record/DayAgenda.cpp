#include "property/record/DayAgenda.h"

#include "platform/system/Clock.h"
#include "shell/data/DataModule.h"
#include "shell/main/DiaryAppointments.h"
#include "platform/widgets/Grid.h"
#include "platform/db/SqlDataset.h"

#include <QLabel>
#include <QVBoxLayout>

namespace hlm {

TDayAgenda::TDayAgenda(QSqlDatabase& db, QWidget* parent) : QWidget(parent), m_db(db)
{
    setObjectName(QStringLiteral("Agenda"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("lblAgendaDay"));
    m_grid = new TGrid(this);
    auto timeColumn = [](const QString& field, const QString& caption) {
        TGridColumn c = TGridColumn::Field(field, field, caption);
        c.Width = 50;
        c.OnGetText = [](const QVariant& v) { return v.toDateTime().toString(QStringLiteral("hh:mm")); };
        return c;
    };
    TGridColumn subject = TGridColumn::Field(QStringLiteral("Subject"), QStringLiteral("Subject"),
                                             QStringLiteral("Appointment"));
    subject.Width = 320;
    TGridColumn users = TGridColumn::Field(QStringLiteral("Resources"), QStringLiteral("Resources"),
                                           QStringLiteral("Users"));
    users.Width = 160;
    users.OnGetText = [](const QVariant& v) {
        QStringList names;
        const TPickList* all = HWDataModule ? &HWDataModule->PickList(QStringLiteral("AllUsersImageCombo")) : nullptr;
        for (const QString& guid : DiaryResourcesFrom(v)) {
            const QString name = all ? all->DescriptionOf(guid) : QString();
            names << (name.isEmpty() ? guid : name);
        }
        return names.join(QStringLiteral(", "));
    };
    m_grid->SetColumns({timeColumn(QStringLiteral("StartTime"), QStringLiteral("Start")),
                        timeColumn(QStringLiteral("EndTime"), QStringLiteral("End")), subject, users});
    m_grid->SetReadOnly(true);
    m_grid->SetNoRowsText(QStringLiteral("No appointments"));
    layout->addWidget(m_caption);
    layout->addWidget(m_grid, 1);
}

TDayAgenda::~TDayAgenda()
{
    m_grid->SetDataSet(nullptr);
}

void TDayAgenda::ShowAppointmentsFor(const QDate& day)
{
    m_day = day.isValid() ? day : ServerNow().date();
    m_caption->setText(m_day.toString(QStringLiteral("dddd dd MMMM yyyy")));
    const SqlFragment q = DiaryRows::DaySql(m_day);
    m_grid->SetDataSet(nullptr);
    m_query = std::make_unique<TQuery>(m_db, q.text);
    m_query->SetName(QStringLiteral("qAppointments"));
    m_query->SetParams(q.params);
    m_query->SetFieldType(QStringLiteral("StartTime"), ftDateTime);
    m_query->SetFieldType(QStringLiteral("EndTime"), ftDateTime);
    m_query->Open();
    m_grid->SetDataSet(m_query.get());
}

} // namespace hlm
