/*
 * Builds the diary's entry editor and turns its widgets back into an entry. The constructor copies
 * the entry into m_entry and fills the widgets from it; from then on the widgets hold the edits,
 * except the recurrence rule, which editRecurrence writes straight into m_entry. Entry() lays the
 * widget values over a copy of m_entry, so it can be called at any time. accept() checks that
 * result, hands it to the save function and closes only if the save succeeds.
 */
#include "sales/diary/DiaryEventDlg.h"

#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "sales/diary/RecurrenceDlg.h"
#include "shell/common/PickLists.h"
#include "shell/data/DataModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

namespace hlm::diary {

QList<QPair<QString, QColor>> DiaryLabels()
{
    // The position in this list is the number an entry keeps as its Colour, so the order of the
    // pick list matters. At least one label is returned, with or without the data module: the
    // constructor clamps to count() - 1, which would be -1 for an empty list.
    QList<QPair<QString, QColor>> labels;
    if (HWDataModule) {
        const TPickList& list = HWDataModule->PickList(QStringLiteral("DefDiaryColors"));
        for (const TPickItem& item : list.Items())
            labels.append({item.Description, item.Value.value<QColor>()});
    }
    if (labels.isEmpty())
        labels.append({QStringLiteral("None"), QColor(Qt::white)});
    return labels;
}

// The occurrence flag changes one thing only: it disables the recurrence button, because a single
// occurrence cannot carry a rule of its own. The caller passes the occurrence's own times in
// entry.
TDiaryEventDlg::TDiaryEventDlg(QWidget* parent, const TDiaryEntry& entry, const QList<TSchedulerResource>& users,
                               bool occurrence)
    : QDialog(parent), m_entry(entry)
{
    setObjectName(QStringLiteral("TDiaryEventDlg"));
    setWindowTitle(entry.Subject.isEmpty() ? QStringLiteral("Appointment") : entry.Subject + QStringLiteral(" - Appointment"));
    auto* form = new QFormLayout(this);
    edSubject = new QLineEdit(entry.Subject, this);
    edSubject->setObjectName(QStringLiteral("edSubject"));
    edSubject->setMaxLength(80);
    form->addRow(QStringLiteral("&Subject"), edSubject);
    edLocation = new QLineEdit(entry.Location, this);
    edLocation->setObjectName(QStringLiteral("edLocation"));
    form->addRow(QStringLiteral("&Location"), edLocation);
    auto dateTime = [this](const QString& name, const QDateTime& value) {
        auto* e = new QDateTimeEdit(value, this);
        e->setObjectName(name);
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
        return e;
    };
    dtStart = dateTime(QStringLiteral("dtStart"), entry.Start);
    dtEnd = dateTime(QStringLiteral("dtEnd"), entry.End);
    cbAllDay = new QCheckBox(QStringLiteral("&All day event"), this);
    cbAllDay->setObjectName(QStringLiteral("cbAllDay"));
    cbAllDay->setChecked(entry.AllDay());
    auto* times = new QHBoxLayout;
    times->addWidget(dtStart);
    times->addWidget(new QLabel(QStringLiteral("to"), this));
    times->addWidget(dtEnd);
    times->addWidget(cbAllDay);
    form->addRow(QStringLiteral("S&tart"), times);
    lstUsers = new QListWidget(this);
    lstUsers->setObjectName(QStringLiteral("lstUsers"));
    lstUsers->setMaximumHeight(90);
    for (const TSchedulerResource& u : users) {
        auto* item = new QListWidgetItem(u.Name, lstUsers);
        item->setData(Qt::UserRole, u.Id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(entry.Resources.contains(u.Id, Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked);
    }
    form->addRow(QStringLiteral("&Users"), lstUsers);
    cbReminder = new QCheckBox(QStringLiteral("&Reminder"), this);
    cbReminder->setObjectName(QStringLiteral("cbReminder"));
    cbReminder->setChecked(entry.Reminder());
    spReminder = new QSpinBox(this);
    spReminder->setObjectName(QStringLiteral("spReminder"));
    spReminder->setRange(0, 20160);
    spReminder->setSuffix(QStringLiteral(" minutes before"));
    spReminder->setValue(entry.ReminderMinutesBefore);
    cbLabel = new QComboBox(this);
    cbLabel->setObjectName(QStringLiteral("cbLabel"));
    for (const auto& [caption, colour] : DiaryLabels()) {
        QPixmap swatch(12, 12);
        swatch.fill(colour);
        cbLabel->addItem(QIcon(swatch), caption);
    }
    // A Colour outside the list shows the nearest label instead of a blank box: with three labels,
    // 7 selects index 2 and -1 selects index 0.
    cbLabel->setCurrentIndex(qBound(0, entry.Colour, cbLabel->count() - 1));
    cbShowTimeAs = new QComboBox(this);
    cbShowTimeAs->setObjectName(QStringLiteral("cbShowTimeAs"));
    cbShowTimeAs->addItems({QStringLiteral("Free"), QStringLiteral("Tentative"), QStringLiteral("Busy"), QStringLiteral("Out of Office")});
    // The index is the stored State, so the four captions above must keep their order, and the
    // upper bound of 3 must follow if one is added.
    cbShowTimeAs->setCurrentIndex(qBound(0, entry.State, 3));
    auto* extras = new QHBoxLayout;
    extras->addWidget(cbReminder);
    extras->addWidget(spReminder);
    extras->addWidget(new QLabel(QStringLiteral("La&bel"), this));
    extras->addWidget(cbLabel);
    extras->addWidget(new QLabel(QStringLiteral("Show time &as"), this));
    extras->addWidget(cbShowTimeAs);
    form->addRow(extras);
    btnRecurrence = new QPushButton(QStringLiteral("Re&currence..."), this);
    btnRecurrence->setObjectName(QStringLiteral("btnRecurrence"));
    btnRecurrence->setEnabled(!occurrence);
    lblRecurrence = new QLabel(this);
    auto* recurrence = new QHBoxLayout;
    recurrence->addWidget(btnRecurrence);
    recurrence->addWidget(lblRecurrence, 1);
    form->addRow(recurrence);
    edNotes = new QPlainTextEdit(entry.Notes, this);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    form->addRow(edNotes);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TDiaryEventDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    connect(btnRecurrence, &QPushButton::clicked, this, &TDiaryEventDlg::editRecurrence);
    connect(cbAllDay, &QCheckBox::toggled, this, [this](bool allDay) {
        dtStart->setDisplayFormat(allDay ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("dd/MM/yyyy HH:mm"));
        dtEnd->setDisplayFormat(dtStart->displayFormat());
    });
    // The box was ticked before the handler was connected, so that change went unheard. Emitting
    // the signal by hand gives an entry opened as all-day its date-only format from the start.
    if (cbAllDay->isChecked())
        emit cbAllDay->toggled(true);
    showRecurrence();
}

void TDiaryEventDlg::showRecurrence()
{
    lblRecurrence->setText(m_entry.RecurrenceInfo.isEmpty() ? QStringLiteral("Does not recur")
                                                            : QStringLiteral("Recurs: ") + QString::fromUtf8(m_entry.RecurrenceInfo));
}

void TDiaryEventDlg::editRecurrence()
{
    // The pattern starts from the rule in m_entry and from the start date now in the editor, which
    // may differ from the one the entry was opened with. Cancel leaves the rule as it was.
    TRecurrenceDlg dlg(this, TRecurrencePattern::FromRule(m_entry.RecurrenceInfo), dtStart->date());
    if (RunModal(dlg) != QDialog::Accepted)
        return;
    m_entry.RecurrenceInfo = dlg.Pattern().ToRule();
    showRecurrence();
}

TDiaryEntry TDiaryEventDlg::Entry() const
{
    // Starting from a copy of m_entry keeps the fields that have no widget here, such as GUID and
    // HouseGUID, and brings in the rule chosen in editRecurrence.
    TDiaryEntry e = m_entry;
    e.Subject = edSubject->text();
    e.Location = edLocation->text();
    const bool allDay = cbAllDay->isChecked();
    e.Start = dtStart->dateTime();
    e.End = dtEnd->dateTime();
    if (allDay) {
        // An all-day entry runs from the first day's midnight to the day after the last.
        e.Start = QDateTime(e.Start.date(), QTime(0, 0));
        // An end at midnight after the start day already is the day after the last and stays;
        // otherwise one day is added. From 3 May, an end of 5 May 00:00 stays, 5 May 10:00 becomes
        // 6 May, 3 May 17:00 becomes 4 May, and an end of 1 May is first raised to 3 May and so
        // becomes 4 May.
        e.End = QDateTime(qMax(e.End.date(), e.Start.date()).addDays(e.End.time() == QTime(0, 0) && e.End.date() > e.Start.date() ? 0 : 1),
                          QTime(0, 0));
    }
    e.Resources.clear();
    for (int i = 0; i < lstUsers->count(); ++i)
        if (lstUsers->item(i)->checkState() == Qt::Checked)
            e.Resources << lstUsers->item(i)->data(Qt::UserRole).toString();
    e.Options = OptionEnabled | (allDay ? OptionAllDay : 0) | (cbReminder->isChecked() ? OptionReminder : 0);
    e.ReminderMinutesBefore = spReminder->value();
    e.Colour = cbLabel->currentIndex();
    e.State = cbShowTimeAs->currentIndex();
    e.Notes = edNotes->toPlainText();
    // The type follows the rule both ways: a single entry given a rule becomes a pattern, and a
    // pattern that lost its rule becomes single. Other types, such as Changed, keep theirs.
    if (e.EventType == int(TEventType::Single) && !e.RecurrenceInfo.isEmpty())
        e.EventType = int(TEventType::Pattern);
    else if (e.EventType == int(TEventType::Pattern) && e.RecurrenceInfo.isEmpty())
        e.EventType = int(TEventType::Single);
    return e;
}

void TDiaryEventDlg::accept()
{
    TDiaryEntry e = Entry();
    // Equal start and end pass. An all-day entry cannot fail here, since Entry() puts its end at
    // least a day after its start.
    if (e.End < e.Start) {
        ShowMessageDlg(this, QStringLiteral("The end of the appointment cannot be before its start."), mtError, {mbOK});
        dtEnd->setFocus();
        return;
    }
    // The save function gets e by reference and may replace it, as happens when an occurrence gets
    // a row of its own. Returning false leaves the dialog open with the widgets untouched; m_entry
    // takes the result only after a successful save.
    if (m_save && !m_save(e))
        return;
    m_entry = e;
    QDialog::accept();
}

} // namespace hlm::diary
