/*
 * Reads one day's diary rows, expands them into the occurrences that fall on that day and shows
 * these in a read-only grid. ShowAppointmentsFor does all the loading: it fills a new in-memory
 * table from the query and hands it to the grid, whose columns were set once in the constructor.
 * The widget owns the table and the grid only points to it, so the grid is detached whenever the
 * table is about to go.
 */
#include "property/record/DayAgenda.h"

#include "platform/system/Clock.h"
#include "shell/data/DataModule.h"
#include "shell/main/DiaryAppointments.h"
#include "platform/widgets/Grid.h"
#include "platform/calendar/Occurrences.h"
#include "platform/db/MemTable.h"
#include "platform/db/Sql.h"
#include "platform/text/UKFormat.h"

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
    // Turns the stored user GUIDs into names. A GUID that the pick list does not know, or any GUID
    // while there is no data module, is shown as it stands, so that no user drops out of the list.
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

// m_rows is destroyed before the base class deletes the child grid, so the grid must let go of the
// table here.
TDayAgenda::~TDayAgenda()
{
    m_grid->SetDataSet(nullptr);
}

void TDayAgenda::ShowAppointmentsFor(const QDate& day)
{
    // Refresh passes m_day back in, so a refresh before any day was chosen shows today and stays
    // on that date from then on.
    m_day = day.isValid() ? day : ServerNow().date();
    m_caption->setText(m_day.toString(QStringLiteral("dddd dd MMMM yyyy")));
    // Midnight to the next midnight: for 3 March, from 3 March 00:00 to 4 March 00:00.
    const QDateTime from(m_day, QTime(0, 0)), to(m_day.addDays(1), QTime(0, 0));
    const SqlFragment q = DiaryRows::DaySql(m_day);
    QList<TCalendarRow> rows;
    QList<QPair<QString, QVariant>> texts; // subject and users of each row
    QSqlQuery read = sql::exec(m_db, q.text, q.params);
    while (read.next()) {
        // rows and texts grow together, one entry each per record, so that an index into one fits
        // the other. A null RecurrenceIndex becomes -1, because toInt would turn it into 0 and
        // make it look like a real index.
        const QSqlRecord r = read.record();
        rows.append({r.value(QStringLiteral("GUID")).toString(), r.value(QStringLiteral("EventType")).toInt(),
                     r.value(QStringLiteral("ParentID")).toString(),
                     r.value(QStringLiteral("RecurrenceIndex")).isNull() ? -1 : r.value(QStringLiteral("RecurrenceIndex")).toInt(),
                     VariantToDateTime(r.value(QStringLiteral("StartTime"))), VariantToDateTime(r.value(QStringLiteral("EndTime"))),
                     r.value(QStringLiteral("RecurrenceInfo")).toByteArray()});
        texts.append({r.value(QStringLiteral("Subject")).toString(), r.value(QStringLiteral("Resources"))});
    }
    // Detached before the assignment below destroys the old table, which the grid would otherwise
    // still point to.
    m_grid->SetDataSet(nullptr);
    m_rows = std::make_unique<TMemTable>();
    m_rows->SetName(QStringLiteral("qAppointments"));
    m_rows->AddField(QStringLiteral("StartTime"), ftDateTime);
    m_rows->AddField(QStringLiteral("EndTime"), ftDateTime);
    m_rows->AddField(QStringLiteral("Subject"), ftString, 80);
    m_rows->AddField(QStringLiteral("Resources"), ftString);
    m_rows->CreateDataSet();
    // o.Row is the position of the source row in rows, and so also finds its subject and users in
    // texts.
    for (const TOccurrence& o : ExpandPeriod(rows, from, to)) {
        m_rows->Append();
        m_rows->FieldByName(QStringLiteral("StartTime")).SetAsDateTime(o.Start);
        m_rows->FieldByName(QStringLiteral("EndTime")).SetAsDateTime(o.End);
        m_rows->FieldByName(QStringLiteral("Subject")).SetAsString(texts.at(o.Row).first);
        // Stored as GUIDs joined by commas, which the Users column splits again with
        // DiaryResourcesFrom.
        m_rows->FieldByName(QStringLiteral("Resources")).SetAsString(DiaryResourcesFrom(texts.at(o.Row).second).join(QLatin1Char(',')));
        m_rows->Post();
    }
    m_rows->First();
    m_grid->SetDataSet(m_rows.get());
}

} // namespace hlm
