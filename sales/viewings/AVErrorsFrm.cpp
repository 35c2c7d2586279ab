/*
 * Lists automated viewing e-mails that failed in a read-only grid and offers actions on the
 * focused row. One query, qErrors, feeds the grid; the methods that open or clear a row read its
 * current record, so they first test that the query is open and not empty. IsVend tells which
 * party a row concerns, and so which record, client and error are meant. Refresh and ClearError
 * close and reopen the query, then call updateActions so that the buttons match the rows left. The
 * list also reloads when the change hub reports AutomatedViewings or Viewings.
 */
#include "sales/viewings/AVErrorsFrm.h"

#include "contacts/api/ClientWindow.h"
#include "letters/api/LetterWindows.h"
#include "platform/db/SqlDataset.h"
#include "platform/db/Unit.h"
#include "platform/report/GridReport.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/GridView.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/WaitCursor.h"
#include "sales/api/SalesWindows.h"
#include "sales/viewings/ViewingListRules.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/ChangeHub.h"
#include "shell/data/DataModule.h"
#include "shell/data/HWFiles.h"
#include "shell/main/Frame.h"
#include "shell/main/RecordOpeners.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm::viewings {

namespace {

// The column is identified by the grid's name plus the field, so Email gives ErrorsGridEmail.
TGridColumn col(const QString& field, const QString& caption, int width)
{
    TGridColumn c = TGridColumn::Field(QStringLiteral("ErrorsGrid") + field, field, caption);
    c.Width = width;
    c.ReadOnly = true;
    return c;
}

// Shared by PrintGrid and EmailGrid, so the preview and the PDF have the same orientation and
// heading.
report::TGridPrintStyle printStyle()
{
    report::TGridPrintStyle style;
    style.landscape = true;
    style.documentName = QStringLiteral("Errors Report");
    style.headerLine = QStringLiteral("Automated Viewings Email Errors Report");
    return style;
}

} // namespace

// Creates the actions, the grid and the query before the first Refresh, because updateActions
// dereferences the actions and qErrors.
TAVErrorsForm::TAVErrorsForm(QWidget* owner, THWDataModule& dm) : QWidget(owner), m_dm(dm)
{
    // Closing the window deletes it, so a caller must not use a plain pointer to it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("AVErrorsForm"));
    setWindowTitle(QStringLiteral("Automated Viewings Email Errors"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    // The action pointer is taken by reference, so each call fills the member passed to it.
    const auto action = [this, bar](QAction*& a, const QString& text, auto slot) {
        a = new QAction(text, this);
        connect(a, &QAction::triggered, this, slot);
        bar->addWidget(NewTextButton(a, this));
    };
    // Property and Applicant run the same method, which picks the record by the row's party;
    // updateActions enables at most one of the two.
    action(aProperty, QStringLiteral("Property"), [this] { OpenRecord(); });
    action(aApplicant, QStringLiteral("Applicant"), [this] { OpenRecord(); });
    action(aClient, QStringLiteral("Client Record"), [this] { OpenClient(); });
    action(aViewing, QStringLiteral("Viewing"), [this] { OpenViewing(); });
    action(aClearError, QStringLiteral("Clear Error"), [this] { ClearError(); });
    action(aPrintGrid, QStringLiteral("Print Grid"), [this] { PrintGrid(); });
    action(aEmailGrid, QStringLiteral("Email Grid"), [this] { EmailGrid(); });
    action(aRefresh, QStringLiteral("Refresh"), [this] { Refresh(); });
    bar->addStretch();
    layout->addLayout(bar);

    ErrorsGrid = new TGrid(this);
    ErrorsGrid->setObjectName(QStringLiteral("ErrorsGrid"));
    ErrorsGrid->SetReadOnly(true);
    ErrorsGrid->SetSwallowInsertDelete(true);
    ErrorsGrid->SetKeyField(QStringLiteral("AVGUID"));
    TGridColumn isVend = col(QStringLiteral("IsVend"), QStringLiteral("Is Vendor"), 70);
    // Shows the stored 1 and 0 as words.
    isVend.Values = [] {
        return QList<TGridValueItem>{{QStringLiteral("Vendor"), 1, {}}, {QStringLiteral("Applicant"), 0, {}}};
    };
    TGridColumn date = col(QStringLiteral("Date"), QStringLiteral("Viewing"), 85);
    date.OnGetText = [](const QVariant& v) { return v.toDate().toString(QStringLiteral("dd/MM/yyyy")); };
    TGridColumn name = col(QStringLiteral("NameAndAddressString"), QStringLiteral("Name and Address"), 300);
    name.Footer = TGridSummary{TAggregateKind::Count, QStringLiteral(",0 Errors")};
    ErrorsGrid->SetColumns({isVend, date, name, col(QStringLiteral("ErrorMsg"), QStringLiteral("Error Message"), 300),
                            col(QStringLiteral("Email"), QStringLiteral("Email"), 200)});
    layout->addWidget(ErrorsGrid, 1);
    qErrors = std::make_unique<TQuery>(dm.dbHollowmere());
    const SqlFragment q = AVErrorsSelect();
    qErrors->SetSQL(q.text);
    qErrors->SetParams(q.params);
    qErrors->SetFieldType(QStringLiteral("Date"), ftDate);
    ErrorsGrid->SetDataSet(qErrors.get());
    // The next row may concern the other party, so the actions are worked out again.
    connect(ErrorsGrid, &TGrid::FocusedRowChanged, this, [this] { updateActions(); });
    connect(ErrorsGrid->View(), &QAbstractItemView::doubleClicked, this, [this] { OpenRecord(); });
    // A window registered or removed while the form is open changes which actions can work.
    connect(&ModuleRegistry::instance(), &ModuleRegistry::modulesChanged, this, [this] { updateActions(); });
    Refresh();
    TChangeHub::instance().subscribe(this, [this](const db::ChangeSet& c) {
        if (c.touches(QStringLiteral("AutomatedViewings")) || c.touches(QStringLiteral("Viewings")))
            Refresh();
    });
}

// Defined here, where TQuery is a complete type: the header only declares it, and unique_ptr needs
// the full type to delete it.
TAVErrorsForm::~TAVErrorsForm() = default;

// Closing first makes Open run the select again; the grid is held between BeginUpdate and
// EndUpdate while the query is closed.
void TAVErrorsForm::Refresh()
{
    TWaitCursor busy;
    ErrorsGrid->BeginUpdate();
    qErrors->Close();
    qErrors->Open();
    ErrorsGrid->EndUpdate();
    updateActions();
}

// Reads from the current row, so the callers make sure there is one.
QString TAVErrorsForm::field(const char* name) const
{
    return qErrors->FieldByName(QLatin1String(name)).AsString();
}

bool TAVErrorsForm::vendorRow() const
{
    return qErrors->FieldByName(QStringLiteral("IsVend")).AsInteger() != 0;
}

// An action that opens a window needs both a suitable row and that window registered; if the
// window is not registered, a tooltip explains the disabled button.
void TAVErrorsForm::updateActions()
{
    const bool rows = qErrors->Active() && !qErrors->IsEmpty();
    // Testing rows first keeps vendorRow from reading a closed or empty query.
    const bool vend = rows && vendorRow();
    const ModuleRegistry& registry = ModuleRegistry::instance();
    const auto enable = [](QAction* a, bool on, bool registered) {
        a->setEnabled(on && registered);
        a->setToolTip(registered ? QString() : WaitsForItsWindow());
    };
    enable(aProperty, vend, CanOpenHouseOrApplicant(true));
    enable(aApplicant, rows && !vend, CanOpenHouseOrApplicant(false));
    enable(aClient, rows, registry.has<TClientRequest>());
    enable(aViewing, rows, registry.has<TViewingRequest>());
    enable(aEmailGrid, rows, registry.has<TMailRequest>());
    // Clearing and printing depend on no registered window, only on there being a row.
    aClearError->setEnabled(rows);
    aPrintGrid->setEnabled(rows);
}

void TAVErrorsForm::OpenRecord()
{
    if (!qErrors->Active() || qErrors->IsEmpty())
        return;
    OpenHouseOrApplicant(this, vendorRow(), field("ThisGUID"));
}

// Takes the client from VClientGUID or PClientGUID by party, and reloads only when the request was
// accepted.
void TAVErrorsForm::OpenClient()
{
    if (!qErrors->Active() || qErrors->IsEmpty())
        return;
    const bool vend = vendorRow();
    TClientRequest r;
    r.owner = this;
    r.clientGUID = field(vend ? "VClientGUID" : "PClientGUID");
    r.banner = vend ? QStringLiteral("Editing existing vendor") : QStringLiteral("Editing existing applicant");
    if (vend)
        r.caption = windowTitle();
    if (ModuleRegistry::instance().open(r).accepted)
        Refresh();
}

void TAVErrorsForm::OpenViewing()
{
    if (!qErrors->Active() || qErrors->IsEmpty())
        return;
    OpenDocument(this, TViewingRequest{.owner = this, .viewingGUID = field("ViewingGUID")});
}

bool TAVErrorsForm::ClearError()
{
    if (!qErrors->Active() || qErrors->IsEmpty())
        return false;
    if (ShowMessageDlg(this,
                       QStringLiteral("You should only clear the error once you have resolved what caused it. Do you "
                                      "wish to continue?"),
                       mtConfirmation, {mbYes, mbNo})
        != mrYes)
        return false;
    // The key and the party are read before Close, as there is no current row to read them from
    // afterwards.
    const QString av = field("AVGUID");
    const bool vend = vendorRow();
    ErrorsGrid->BeginUpdate();
    qErrors->Close();
    {
        // The inner block ends the unit before the query is reopened, so the new read comes after
        // the commit.
        db::Unit unit(m_dm.dbHollowmere());
        ClearViewingEmailError(unit, av, vend);
        unit.commit();
    }
    qErrors->Open();
    ErrorsGrid->EndUpdate();
    updateActions();
    return true;
}

void TAVErrorsForm::PrintGrid()
{
    report::PrintGrid(*ErrorsGrid, QStringLiteral("Errors Report"), printStyle(), report::TDeviceType::Screen, {},
                      this);
}

QString TAVErrorsForm::EmailGrid()
{
    const QString file = UniqueTempFileName(QStringLiteral("Report"), QStringLiteral("pdf"));
    report::PrintGrid(*ErrorsGrid, QStringLiteral("Errors Report"), printStyle(), report::TDeviceType::PDF, file, this);
    // The file's presence is the test of success: without it no mail window opens and the result
    // is empty.
    if (!QFileInfo::exists(file))
        return {};
    OpenModal(this, TMailRequest{.owner = this, .attachments = {file}});
    return file;
}

} // namespace hlm::viewings
