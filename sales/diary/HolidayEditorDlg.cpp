/*
 * Edits bank holidays on the dialog's own copy of the overrides, so nothing is stored until accept
 * writes them in one unit. The button handlers change m_overrides; showLines then works out the
 * lines of the year in spYear again and refills m_lines and the in-memory table behind the grid.
 * The year box drives the display: ShowYear sets the box when it differs, and the box's signal
 * leads back to ShowYear.
 */
#include "sales/diary/HolidayEditorDlg.h"

#include "platform/db/DbError.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "shell/data/DataModule.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace hlm::diary {

THolidayEditorDlg::THolidayEditorDlg(QWidget* parent, const THolidayOverrides& overrides, int year)
    : QDialog(parent), m_overrides(overrides)
{
    setObjectName(QStringLiteral("THolidayEditorDlg"));
    setWindowTitle(QStringLiteral("Bank Holidays"));

    spYear = new QSpinBox(this);
    spYear->setObjectName(QStringLiteral("spYear"));
    // The range must come before the value: a new spin box stops at 99 and would cut the year down
    // to that.
    spYear->setRange(1900, 2200);
    spYear->setValue(year);
    auto* yearLabel = new QLabel(QStringLiteral("&Year"), this);
    yearLabel->setBuddy(spYear);
    auto* top = new QHBoxLayout;
    top->addWidget(yearLabel);
    top->addWidget(spYear);
    top->addStretch();

    m_days.AddField(QStringLiteral("Date"), ftDate);
    m_days.AddField(QStringLiteral("Name"), ftString);
    m_days.AddField(QStringLiteral("Location"), ftString);
    m_days.AddField(QStringLiteral("Status"), ftString);
    m_days.AddField(QStringLiteral("Line"), ftInteger);
    m_days.CreateDataSet();
    gDays = new TGrid(this);
    gDays->setObjectName(QStringLiteral("gDays"));
    auto column = [](const char* field, const char* caption, int width) {
        auto c = TGridColumn::Field(QLatin1String(field), QLatin1String(field), QLatin1String(caption));
        c.Width = width;
        return c;
    };
    // The grid needs this column as its key field, so it exists but is neither shown nor offered
    // for choosing.
    auto line = column("Line", "Line", 10);
    line.Visible = false;
    line.Choosable = false;
    gDays->SetColumns({column("Date", "Date", 90), column("Name", "Holiday", 240), column("Location", "Location", 120),
                       column("Status", "Status", 90), line});
    gDays->SetKeyField(QStringLiteral("Line"));
    gDays->SetReadOnly(true);
    gDays->SetFindPanelMode(TFindPanelMode::Never);
    gDays->SetNoRowsText(QStringLiteral("No bank holidays in this year"));
    // The test is on the text showLines writes to Status, so a change of wording there must be
    // made here too.
    gDays->OnCellStyle = [](const TGridRow& row, const TGridColumn&, TGridCellStyle& style) {
        style.StrikeOut = row.Text(QStringLiteral("Status")) == QLatin1String("Taken out");
    };
    gDays->SetDataSet(&m_days);

    edDate = new QDateEdit(QDate(year, 1, 1), this);
    edDate->setObjectName(QStringLiteral("edDate"));
    edDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edDate->setCalendarPopup(true);
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setPlaceholderText(QStringLiteral("Holiday"));
    cbLocation = new QComboBox(this);
    cbLocation->setObjectName(QStringLiteral("cbLocation"));
    cbLocation->setEditable(true);
    cbLocation->addItem(kHolidayLocation);
    cbLocation->addItems(m_overrides.Locations);
    btnAdd = new QPushButton(QStringLiteral("&Add Day"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(edDate);
    addRow->addWidget(edName, 1);
    addRow->addWidget(cbLocation);
    addRow->addWidget(btnAdd);

    btnRemove = new QPushButton(QStringLiteral("&Remove / Restore Day"), this);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    btnSave = new QPushButton(QStringLiteral("&Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnRemove);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(gDays, 1);
    layout->addLayout(addRow);
    layout->addLayout(buttons);
    resize(640, 480);

    // Connected only now that every control exists: ShowYear uses edDate and updateButtons uses
    // both buttons, so a signal from the setValue above would have met null pointers. The first
    // fill is therefore called by hand.
    connect(spYear, &QSpinBox::valueChanged, this, &THolidayEditorDlg::ShowYear);
    connect(btnAdd, &QPushButton::clicked, this, &THolidayEditorDlg::AddDay);
    connect(btnRemove, &QPushButton::clicked, this, &THolidayEditorDlg::RemoveOrRestoreDay);
    connect(btnSave, &QPushButton::clicked, this, &THolidayEditorDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(edName, &QLineEdit::textChanged, this, &THolidayEditorDlg::updateButtons);
    connect(gDays, &TGrid::FocusedRowChanged, this, &THolidayEditorDlg::updateButtons);
    showLines();
}

// With 2024 in the box, ShowYear(2025) only sets the box; its valueChanged calls ShowYear(2025)
// again, now with the two equal, and that inner call fills the grid. The lines are so built once,
// whether the user or the code changes the year.
void THolidayEditorDlg::ShowYear(int year)
{
    if (spYear->value() != year)
        spYear->setValue(year); // shows it through valueChanged
    else
        showLines();
    // A date already in the year is left alone, so after AddDay the picker stays on the day just
    // added.
    if (edDate->date().year() != year)
        edDate->setDate(QDate(year, 1, 1));
}

void THolidayEditorDlg::showLines()
{
    m_lines = HolidayLines(spYear->value(), m_overrides);
    gDays->BeginUpdate();
    m_days.EmptyTable();
    for (int i = 0; i < m_lines.size(); ++i) {
        const THolidayLine& l = m_lines.at(i);
        m_days.Append();
        m_days.FieldByName(QStringLiteral("Date")).SetAsDate(l.Day.Date);
        m_days.FieldByName(QStringLiteral("Name")).SetAsString(l.Day.Name);
        m_days.FieldByName(QStringLiteral("Location")).SetAsString(l.Day.Location);
        m_days.FieldByName(QStringLiteral("Status"))
            .SetAsString(l.Own ? QStringLiteral("Own day") : l.TakenOut ? QStringLiteral("Taken out") : QString());
        // Ties the row to its place in m_lines and is unique in the table, as a key must be.
        m_days.FieldByName(QStringLiteral("Line")).SetAsInteger(i);
        m_days.Post();
    }
    gDays->EndUpdate();
    updateButtons();
}

void THolidayEditorDlg::updateButtons()
{
    btnAdd->setEnabled(!edName->text().trimmed().isEmpty() && !cbLocation->currentText().trimmed().isEmpty());
    btnRemove->setEnabled(gDays->FocusedRow() >= 0);
}

void THolidayEditorDlg::AddDay()
{
    // AddDay is public and can be called while its button is disabled, so it makes the same test
    // as updateButtons itself.
    if (edName->text().trimmed().isEmpty() || cbLocation->currentText().trimmed().isEmpty()) {
        ShowMessageDlg(this, QStringLiteral("Enter the holiday's name and location."), mtWarning, {mbOK});
        return;
    }
    AddHoliday(m_overrides, {cbLocation->currentText().trimmed(), edDate->date(), edName->text().trimmed()});
    // findText matches the whole text and its case, so a location typed in other capitals becomes
    // an item of its own.
    if (cbLocation->findText(cbLocation->currentText().trimmed()) < 0)
        cbLocation->addItem(cbLocation->currentText().trimmed());
    // Emptying the name disables Add through textChanged, so a second click does not add the same
    // day again.
    edName->clear();
    ShowYear(edDate->date().year());
}

void THolidayEditorDlg::RemoveOrRestoreDay()
{
    const int row = gDays->FocusedRow();
    if (row < 0 || row >= m_lines.size())
        return;
    // Removing and restoring go through this one call; the refill then shows in Status which of
    // the two it was.
    RemoveHoliday(m_overrides, m_lines.at(row).Day);
    showLines();
}

// The dialog closes only after the commit. On a DbError it stays open with the edits still in
// m_overrides, so the user can save again or cancel. The unit is declared inside the try, so it is
// already destroyed when the message box opens and waits.
void THolidayEditorDlg::accept()
{
    try {
        db::Unit unit(HWDataModule->dbHollowmere());
        SaveHolidayOverrides(unit, m_overrides);
        unit.changes().addTable(QStringLiteral("Admin"));
        unit.commit();
    } catch (const DbError& e) {
        ShowMessageDlg(this, e.message(), mtError, {mbOK});
        return;
    }
    QDialog::accept();
}

} // namespace hlm::diary
