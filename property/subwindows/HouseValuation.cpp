/*
 * Edits the valuation of one property on its house row: the appointment, the amounts, the outcome
 * and the valuer's directions. Most editors are tied to the row by field links, while the
 * directions are formatted text that is loaded and written back by hand. Saving checks the row,
 * plans the activities, the event and the diary appointment, asks about an existing valuer where
 * needed and posts it all in one unit. The valuation form and the floor plan template are printed
 * from here too.
 */
#include "property/subwindows/HouseValuation.h"

#include "platform/system/Clock.h"
#include "shell/data/DataModule.h"
#include "property/record/DayAgenda.h"
#include "shell/main/DiaryAppointments.h"
#include "shell/record/FieldLinks.h"
#include "shell/common/HWCurrencyEdit.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/HWRichEdit.h"
#include "property/subwindows/HouseValuationRules.h"
#include "property/reports/RepHouseValuationFrm.h"
#include "platform/widgets/Ribbon.h"
#include "platform/db/SqlDataset.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm {

THouseValuationForm::THouseValuationForm(QWidget* owner, QWidget* HForm, const QString& HGUID,
                                         const QString& VClientGUID, bool UseArch, THWDataModule& dm)
    : THouseRowForm(owner, HForm, HGUID, VClientGUID, UseArch, dm, QStringLiteral("Valuation"), 1801)
{
    // The row is opened before the editors are built, because they are linked to its fields.
    // Read-only follows once they are linked, and the change handler is set last, after the first
    // values have been loaded.
    openRow();
    buildLayout();
    links().Reload();
    links().SetReadOnly(UseArchive);
    // The valuer is chosen for the diary; without one the picker stays shut.
    cbValuer->setEnabled(GlobalDiaryAppointments() && !UseArchive);
    loadDirections();
    // A new date moves the agenda to that day at once, before the row is saved.
    links().OnFieldChanged = [this](const QString& field) {
        if (field == QLatin1String("ValuationDate"))
            showAgendaForRow();
        updateActions();
    };
    showAgendaForRow();
    updateActions();
}

THouseValuationForm::~THouseValuationForm() = default;

// Adds the print actions and the instructions to the ribbon of the base form, then the status
// editors on the left and the agenda above the directions on the right.
void THouseValuationForm::buildLayout()
{
    const bool diary = GlobalDiaryAppointments() != nullptr;
    aValuationTemplate = NewFormAction(this, QStringLiteral("Template"), "aValuationTemplate",
                                       [this] { aValuationTemplateExecute(); });
    aFloorplanTemplate = NewFormAction(this, QStringLiteral("Floorplan Template"), "aFloorplanTemplate",
                                       [this] { aFloorplanTemplateExecute(); });
    // Kept for the valuer's directions sheet, which the agency has never had printed.
    aDirections = NewFormAction(this, QStringLiteral("Directions"), "aDirections", [] {});
    RibbonGroup* print = ribbonTab->addGroup(QStringLiteral("Print"));
    print->addLargeButton(aValuationTemplate);
    print->addLargeButton(aFloorplanTemplate);
    print->addLargeButton(aDirections);
    RibbonGroup* instructions = ribbonTab->addGroup(QStringLiteral("Instructions"));
    auto* text = new QLabel(QStringLiteral("If a valuation is to be cancelled please clear the date, time and valuer by "
                                           "selecting the appropriate field and then pressing the del key. Then set the "
                                           "cancelled field as yes. Finally click on the Save & Exit button"),
                            this);
    text->setObjectName(QStringLiteral("lblInstructions"));
    text->setWordWrap(true);
    text->setFixedWidth(420);
    instructions->addWidget(text);

    auto* body = new QHBoxLayout;
    // Relies on the base form having given the window a QVBoxLayout; with another kind of layout
    // the cast would be invalid.
    static_cast<QVBoxLayout*>(layout())->addLayout(body, 1);
    auto* left = new QVBoxLayout;
    body->addLayout(left, 1);

    auto* status = new QGroupBox(QStringLiteral("Status"), this);
    status->setObjectName(QStringLiteral("grpStatus"));
    auto* sf = new QFormLayout(status);
    QWidget* date = dm().CreateSharedEditor(QStringLiteral("DatedNotesDate"), status);
    date->setObjectName(QStringLiteral("edValuationDate"));
    links().LinkUser(date, QStringLiteral("ValuationDate"));
    sf->addRow(QStringLiteral("Date"), date);
    auto* time = new QLineEdit(status);
    time->setObjectName(QStringLiteral("edValuationTime"));
    time->setPlaceholderText(QStringLiteral("hh:mm"));
    links().Link(time, QStringLiteral("ValuationTime"));
    sf->addRow(QStringLiteral("Time"), time);
    cbValuer = new QComboBox(status);
    cbValuer->setObjectName(QStringLiteral("cbValuer"));
    TFieldLinks::FillCombo(cbValuer, dm().PickList(QStringLiteral("ValuerCombo")), false);
    links().Link(cbValuer, QStringLiteral("ValuersResourceID"));
    sf->addRow(QStringLiteral("Valuer"), cbValuer);
    cbCancelled = new QCheckBox(QStringLiteral("Cancelled"), status);
    cbCancelled->setObjectName(QStringLiteral("cbValuationCancelled"));
    links().Link(cbCancelled, QStringLiteral("ValuationCancelled"));
    sf->addRow(QString(), cbCancelled);
    // Makes a money editor named after its field, so MinEstimate becomes edMinEstimate. The three
    // amounts differ only in field and caption.
    auto money = [&](const QString& field) {
        auto* edit = new QLineEdit(status);
        edit->setObjectName(QStringLiteral("ed") + field);
        CurrencyThousandsFilter::install(edit);
        links().Link(edit, field);
        return edit;
    };
    sf->addRow(QStringLiteral("Valuation"), money(QStringLiteral("ValuationAmount")));
    sf->addRow(QStringLiteral("Min Estimate"), money(QStringLiteral("MinEstimate")));
    sf->addRow(QStringLiteral("Max Estimate"), money(QStringLiteral("MaxEstimate")));
    auto* outcome = new QComboBox(status);
    outcome->setObjectName(QStringLiteral("cbValuationStatus"));
    outcome->setEditable(true);
    // The empty entry allows no status at all, and since the box is editable the user may also
    // type a text of up to 30 characters.
    outcome->addItem(QString());
    outcome->addItems(ValuationStatusList());
    outcome->lineEdit()->setMaxLength(30);
    links().Link(outcome, QStringLiteral("ValuationStatus"));
    sf->addRow(QStringLiteral("Status"), outcome);
    auto* description = new QLineEdit(status);
    description->setObjectName(QStringLiteral("edValuationDescription"));
    description->setMaxLength(30);
    links().Link(description, QStringLiteral("ValuationDescription"));
    sf->addRow(QStringLiteral("Description"), description);
    auto* comments = new QPlainTextEdit(status);
    comments->setObjectName(QStringLiteral("edValuationComments"));
    links().Link(comments, QStringLiteral("ValuationComments"));
    sf->addRow(QStringLiteral("Comments"), comments);
    AddEnlargeButton(this, status);
    left->addWidget(status, 1);

    auto* right = new QVBoxLayout;
    body->addLayout(right, 1);
    grpAppointments = new QGroupBox(QStringLiteral("Appointments"), this);
    grpAppointments->setObjectName(QStringLiteral("grpAppointments"));
    auto* al = new QVBoxLayout(grpAppointments);
    Agenda = new TDayAgenda(dm().dbHollowmere(), grpAppointments);
    al->addWidget(Agenda);
    AddEnlargeButton(this, grpAppointments, 900);
    // Without a diary the group stays hidden, which showAgendaForRow takes as its sign to do
    // nothing.
    grpAppointments->setVisible(diary);
    right->addWidget(grpAppointments, 1);

    grpDirections = new QGroupBox(QStringLiteral("Directions and Additional Information"), this);
    grpDirections->setObjectName(QStringLiteral("grpDirections"));
    auto* dl = new QVBoxLayout(grpDirections);
    // The shared spelling editor, taking formatted text here.
    edDirections = qobject_cast<QTextEdit*>(dm().CreateSharedEditor(QStringLiteral("GenericRichEditWithSpellCheck"), grpDirections));
    edDirections->setObjectName(QStringLiteral("edValuerDirections"));
    edDirections->setAcceptRichText(true);
    // Tab puts a tab into the text here and does not move to the next editor.
    edDirections->setTabChangesFocus(false);
    if (dm().AdminSettings.DoSpellChecking)
        edDirections->document()->setDefaultFont(QFont(QStringLiteral("Microsoft Sans Serif"), 9));
    edDirections->setReadOnly(UseArchive);
    dl->addWidget(edDirections);
    // The signal also fires when the text is set by the program, so loadDirections raises a flag
    // that directionsChanged tests.
    connect(edDirections, &QTextEdit::textChanged, this, &THouseValuationForm::directionsChanged);
    AddGroupButton(grpDirections, QStringLiteral("Edit the directions"), [this] { EditDirections(); })
        ->setObjectName(QStringLiteral("btnDirections"));
    // Without the agenda the directions take its room.
    right->addWidget(grpDirections, diary ? 1 : 2);
    resize(1000, 640);
}

// Shows the stored directions. It is called when the window opens and whenever the row has been
// read again.
void THouseValuationForm::loadDirections()
{
    // Without the flag, filling the editor would count as typing and put the row into edit.
    m_loadingDirections = true;
    // The field holds UTF-8 bytes, either HTML or plain text. Text that does not look like HTML is
    // set as plain text, so its line breaks survive.
    const QString stored = QString::fromUtf8(qHouses().FieldByName(QStringLiteral("ValuerDirections")).AsBytes());
    if (Qt::mightBeRichText(stored))
        edDirections->setHtml(stored);
    else
        edDirections->setPlainText(stored);
    m_loadingDirections = false;
}

// Copies the whole document into the row at each change by the user, so the field is up to date
// whenever a save comes.
void THouseValuationForm::directionsChanged()
{
    if (m_loadingDirections || UseArchive)
        return;
    // The first change starts the edit; later ones find the row already in it.
    if (!editing())
        qHouses().Edit();
    TField& f = qHouses().FieldByName(QStringLiteral("ValuerDirections"));
    // toHtml returns markup even for an empty document, so the field is cleared explicitly and
    // does not keep an empty page.
    if (edDirections->document()->isEmpty())
        f.Clear();
    else
        f.SetAsBytes(edDirections->toHtml().toUtf8());
    updateActions();
}

void THouseValuationForm::EditDirections()
{
    EditRichTextField(this, edDirections, grpDirections->title(), UseArchive);
}

// isVisibleTo asks whether the group would show with the window, so this works from the
// constructor, before the window is on screen.
void THouseValuationForm::showAgendaForRow()
{
    if (!grpAppointments->isVisibleTo(this))
        return;
    const QDate day = qHouses().FieldByName(QStringLiteral("ValuationDate")).AsDate();
    Agenda->ShowAppointmentsFor(day);
}

// The directions and the agenda lie outside the field links, so they are refreshed here.
void THouseValuationForm::rowReloaded()
{
    loadDirections();
    showAgendaForRow();
}

// Checks the row, plans the extra writes, settles the one open question with the user and then
// posts. Returns false when the row was refused or the post failed.
bool THouseValuationForm::postRow()
{
    // A refused row stops here, before anything is written, and the user is told why. SaveAborted
    // records the refusal.
    const QString refusal = ValuationRefusal(qHouses());
    if (!refusal.isEmpty()) {
        SaveAborted = true;
        QApplication::beep();
        ShowMessageDlg(this, refusal, mtError, {mbOK});
        return false;
    }
    // Clears the mark of an earlier refusal, now that the row has passed.
    SaveAborted = false;
    IDiaryAppointments* diary = GlobalDiaryAppointments();
    TValuationPostContext c;
    c.HouseGUID = ThisHouseGUID;
    c.VendorName = VendorNameForDiary(VendorClientGUID);
    c.Today = dm().ServerDate();
    c.DiaryExists = diary != nullptr;
    c.Defaults = AppointmentDefaults(dm(), dm().ServerNow());
    // Not const, because the answer to the question below is still to be entered in the
    // appointment's request.
    TValuationPostPlan plan = PrepareValuationPost(qHouses(), c);
    if (diary && plan.Appointment.Action == TDiaryAction::Keep) {
        // The question is asked before the post begins, so no transaction is held open while the
        // dialog waits for an answer.
        const auto existing = diary->FindSchedulerEvent(dm().dbHollowmere(), ThisHouseGUID, QStringLiteral("L"));
        // Yes carries the caption Replace Valuer, so mrYes sets ReplaceUsers to true; any other
        // answer leaves it false and the valuer is added.
        if (ValuerJoinsExistingAppointment(existing, plan.Appointment.Request.User))
            plan.Appointment.Request.ReplaceUsers =
                ShowMessageDlg(this,
                               QStringLiteral("Do you wish to add the valuer to the diary for this valuation or replace "
                                              "the existing valuer?"),
                               mtConfirmation, {mbYes, mbNo}, 0,
                               {QStringLiteral("Replace Valuer"), QStringLiteral("Add Valuer")}) == mrYes;
    }
    // Activities, event and appointment go through the unit that posts the row, so they are kept
    // or dropped with it.
    const bool saved = dm().OptimisticPostAll(dm().dbHollowmere(), {&qHouses()}, [&](db::Unit& unit) {
        for (const TPropStatParams& activity : plan.Activities)
            dm().SQLStorePropStat(unit, activity);
        if (plan.Event)
            dm().SQLStoreEvent(unit, *plan.Event);
        WriteAppointmentPlan(unit, diary, plan.Appointment);
    });
    // The diary is told after a successful save only, and the agenda is then read again to show
    // the appointment as it now stands.
    if (saved && diary && plan.Appointment.Action != TDiaryAction::None) {
        diary->AppointmentsChanged();
        showAgendaForRow();
    }
    return saved;
}

// The report is given just the house's GUID, so a pending edit is saved first; if that fails,
// nothing is printed.
void THouseValuationForm::aValuationTemplateExecute()
{
    if (editing() && !SaveChanges())
        return;
    const int saleType = qHouses().FieldByName(QStringLiteral("SaleTypeInt")).AsInteger();
    TrepHouseValuationForm rep(this);
    // A sale type above 1 turns the form into the lettings one; 1 and below leave the report's own
    // settings as they are.
    if (saleType > 1) {
        rep.SalesBit = false;
        rep.RentBit = true;
        rep.TitleLabel = QStringLiteral("LETTINGS VALUATION FORM");
    }
    rep.GenerateReport(ThisHouseGUID);
    // The floor plan follows for sale type 1 only: type 2 prints the lettings form alone, and type
    // 0 the form with the report's own settings alone. The first form must also have been printed
    // and the setting be on.
    if (rep.PrintedOK && dm().AdminSettings.ValuationPrintTemplate && aFloorplanTemplate->isEnabled() && saleType == 1)
        aFloorplanTemplateExecute();
}

void THouseValuationForm::aFloorplanTemplateExecute()
{
    TRepFloorPlanForm rep(this);
    rep.GenerateReport(ThisHouseGUID);
}

// The base form sets its own actions first. Both templates can be printed unless the property is
// archived.
void THouseValuationForm::updateActions()
{
    THouseRowForm::updateActions();
    aValuationTemplate->setEnabled(!UseArchive);
    aFloorplanTemplate->setEnabled(!UseArchive);
    // Stays off in every state, as the action does nothing when triggered.
    aDirections->setEnabled(false);
}

} // namespace hlm
