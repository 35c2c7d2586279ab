/*
 * Builds the dialog for one task and reads the answers back from its widgets. The constructor
 * fills the controls from the request before it connects their change signals, so that the filling
 * does not count as an edit. After that a change in a control sets HasChanged and goes on to
 * updateSave, where MaySaveTask decides from that flag and the text whether Save is enabled. The
 * getters read the widgets directly, so Choice gives what the dialog holds at the moment of the
 * call.
 */
#include "sales/diary/AddTaskFrm.h"

#include "platform/system/Clock.h"
#include "platform/widgets/DialogRunner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace hlm::diary {

namespace {
constexpr int kHelpContext = 0;
}

TAddTaskForm::TAddTaskForm(const TAddTaskRequest& request, const QList<QPair<QString, QString>>& users,
                           const QList<QPair<QString, QString>>& houses)
    : QDialog(request.owner)
{
    setObjectName(QStringLiteral("TAddTaskForm"));
    setWindowTitle(QStringLiteral("Add Task"));
    auto* form = new QFormLayout;

    // Without a valid date in the request the task starts on today's date, taken from ServerNow as
    // btnToday does, so that both agree on the day.
    cbDate = new QDateEdit(request.date.isValid() ? request.date : ServerNow().date(), this);
    cbDate->setObjectName(QStringLiteral("cbDate"));
    cbDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    cbDate->setCalendarPopup(true);
    btnToday = new QPushButton(QStringLiteral("T&oday"), this);
    btnToday->setObjectName(QStringLiteral("btnToday"));
    connect(btnToday, &QPushButton::clicked, this, [this] { cbDate->setDate(ServerNow().date()); });
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(cbDate);
    dateRow->addWidget(btnToday);
    dateRow->addStretch();
    auto* dateLabel = new QLabel(QStringLiteral("&Date"), this);
    dateLabel->setBuddy(cbDate);
    form->addRow(dateLabel, dateRow);

    cbUser = new QComboBox(this);
    cbUser->setObjectName(QStringLiteral("cbUser"));
    cbUser->addItem(QString(), QString()); // nobody in particular
    for (const auto& [guid, name] : users)
        cbUser->addItem(name, guid);
    // findData gives -1 for a GUID that is not in the list, and qMax turns that into 0, the empty
    // first entry. The match ignores case.
    cbUser->setCurrentIndex(qMax(0, cbUser->findData(request.userGUID, Qt::UserRole, Qt::MatchFixedString)));
    form->addRow(QStringLiteral("&User"), cbUser);

    edTask = new QPlainTextEdit(request.text, this);
    edTask->setObjectName(QStringLiteral("edTask"));
    edTask->setTabChangesFocus(true);
    form->addRow(QStringLiteral("&Task"), edTask);

    // Many properties: typing part of the address finds one.
    cbHouse = new QComboBox(this);
    cbHouse->setObjectName(QStringLiteral("cbHouse"));
    cbHouse->setEditable(true);
    // Without this, Enter on a typed text would add it to the list as an item with no GUID behind
    // it.
    cbHouse->setInsertPolicy(QComboBox::NoInsert);
    cbHouse->addItem(QString(), QString());
    for (const auto& [guid, address] : houses)
        cbHouse->addItem(address, guid);
    // The combo has a completer only once it is editable, so setEditable has to come first.
    cbHouse->completer()->setFilterMode(Qt::MatchContains);
    cbHouse->completer()->setCompletionMode(QCompleter::PopupCompletion);
    cbHouse->setCurrentIndex(qMax(0, cbHouse->findData(request.houseGUID, Qt::UserRole, Qt::MatchFixedString)));
    form->addRow(QStringLiteral("&Property"), cbHouse);

    layTaskItemComplete = new QWidget(this);
    auto* completeRow = new QHBoxLayout(layTaskItemComplete);
    completeRow->setContentsMargins(0, 0, 0, 0);
    cbComplete = new QCheckBox(QStringLiteral("&Complete"), layTaskItemComplete);
    cbComplete->setObjectName(QStringLiteral("cbComplete"));
    cbComplete->setChecked(request.complete);
    completeRow->addWidget(cbComplete);
    form->addRow(QString(), layTaskItemComplete);
    // For a new task the row is hidden, and TaskComplete then answers false whatever the box
    // holds.
    layTaskItemComplete->setVisible(request.editing);

    auto* help = new QPushButton(QStringLiteral("Help"), this);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(kHelpContext); });
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    connect(f1, &QShortcut::activated, help, &QPushButton::click);
    btnSave = new QPushButton(QStringLiteral("&Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnSave, &QPushButton::clicked, this, [this] {
        if (MaySaveTask(HasChanged, TaskText()))
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addLayout(buttons);
    resize(420, 300);

    connect(cbDate, &QDateEdit::dateChanged, this, &TAddTaskForm::changed);
    connect(cbUser, &QComboBox::currentIndexChanged, this, &TAddTaskForm::changed);
    connect(edTask, &QPlainTextEdit::textChanged, this, &TAddTaskForm::changed);
    connect(cbHouse, &QComboBox::currentIndexChanged, this, &TAddTaskForm::changed);
    connect(cbComplete, &QCheckBox::toggled, this, &TAddTaskForm::changed);
    // Kept apart from HasChanged, which edits overwrite, because showEvent goes back to this
    // value.
    m_presetChanged = request.hasChanged;
    HasChanged = m_presetChanged;
    updateSave();
}

// The controls keep their contents when the dialog is shown again; only the flag and the Save
// button start over.
void TAddTaskForm::showEvent(QShowEvent* event)
{
    // Shown afresh: only what the caller filled in counts as a change.
    HasChanged = m_presetChanged;
    updateSave();
    edTask->setFocus();
    QDialog::showEvent(event);
}

void TAddTaskForm::changed()
{
    HasChanged = true;
    updateSave();
}

void TAddTaskForm::updateSave()
{
    btnSave->setEnabled(MaySaveTask(HasChanged, TaskText()));
}

QDate TAddTaskForm::TaskDate() const
{
    return cbDate->date();
}

QString TAddTaskForm::TaskUserGUID() const
{
    return cbUser->currentData().toString();
}

QString TAddTaskForm::TaskText() const
{
    return edTask->toPlainText();
}

// The text is looked up instead of the current index being used, since an editable combo can keep
// its index while something else is typed. Case is ignored but the whole address must match: "12
// High" does not choose "12 High Street".
QString TAddTaskForm::TaskHouseGUID() const
{
    // A typed address that names no property chooses none.
    const int i = cbHouse->findText(cbHouse->currentText(), Qt::MatchFixedString);
    return i >= 0 ? cbHouse->itemData(i).toString() : QString();
}

bool TAddTaskForm::TaskComplete() const
{
    // isVisibleTo asks whether the row would show along with the dialog, so the answer still holds
    // once the dialog has closed, when isVisible would give false.
    return layTaskItemComplete->isVisibleTo(this) && cbComplete->isChecked();
}

TTaskChoice TAddTaskForm::Choice() const
{
    return {TaskDate(), TaskUserGUID(), TaskText(), TaskHouseGUID(), TaskComplete()};
}

} // namespace hlm::diary
