/*
 * Builds and fills the window for the sale or letting of one property. The constructor opens the
 * Houses row, builds the editors, fills the linked ones from the row and then reads what is kept
 * elsewhere, such as the own statuses of the purchaser and of a vendor who is also an applicant.
 * Those two boxes are not linked to the row; a choice in them only puts the row into edit.
 * m_loading marks filling done by code, and purchaserChanged and ownStatusChosen do nothing while
 * it is set. rowReloaded fills the window again from a reloaded row.
 */
#include "sales/progression/PurchDetFrm.h"

#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/Ribbon.h"
#include "shell/common/HWCurrencyEdit.h"
#include "shell/common/PickLists.h"
#include "shell/data/ClientNames.h"
#include "shell/data/DataModule.h"
#include "shell/data/GuidParam.h"
#include "shell/record/FieldLinks.h"
#include "shell/record/RecordForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm {

namespace {

// Name of the dynamic property in which the two own status boxes keep the status as last read from
// the database, with 0 for none.
const char* const kTag = "remembered";

// The parent owns the box. The caller still has to give it a layout and place it on the page.
QGroupBox* group(QWidget* parent, const QString& caption, const char* name)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// The Delete key empties the purchaser, as the clear button beside it does.
class DeleteClears : public QObject {
public:
    // The parent deletes the filter along with itself. Making the object is not enough: the caller
    // also installs it.
    DeleteClears(QObject* parent, std::function<void()> clear) : QObject(parent), m_clear(std::move(clear)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the key is tested, not the modifiers, so Shift+Delete clears as well. The press is
        // used up even when the callback finds nothing to clear, and the box does not see it.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            m_clear();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_clear;
};

// The applicants are read into the purchaser box when the user first goes to
// it (focus or drop-down), not when the window opens: there may be many.
class FillOnFirstUse : public QObject {
public:
    FillOnFirstUse(QObject* parent, std::function<void()> fill) : QObject(parent), m_fill(std::move(fill)) {}

protected:
    // The fill runs before the box itself gets the event, so a first mouse press already opens the
    // full list. The event is then passed on as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type t = event->type();
        if (m_fill && (t == QEvent::FocusIn || t == QEvent::MouseButtonPress || t == QEvent::KeyPress)) {
            // The callback leaves the member before it is called. An event set off by the fill
            // itself therefore finds m_fill empty and cannot start a second one.
            const auto fill = std::move(m_fill);
            // A std::function that was moved from is in an unspecified state, so it is emptied
            // here; the test above depends on that.
            m_fill = nullptr;
            fill();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_fill;
};

} // namespace

// The order of the steps matters. The row must be open before the layout is built, because the
// purchaser box reads ProspGUID from it, and the status lists must be cut down before Reload
// selects the stored values in them.
TPurchaserForm::TPurchaserForm(QWidget* owner, QWidget* HForm, bool IsS, bool IsArch, const QString& HGUID,
                               THWDataModule& dm, bool fromReview)
    : TRowForm(owner, QStringLiteral("Houses"), NormaliseGuid(HGUID), IsArch, dm, QStringLiteral("Sales Status"), 0),
      ParentForm(HForm), IsSale(IsS), Archived(IsArch), HouseGUID(NormaliseGuid(HGUID)), FromReview(fromReview)
{
    setObjectName(QStringLiteral("PurchaserForm"));
    // Stays set until the window is filled, so that the filling is not taken for the user's
    // choices.
    m_loading = true;
    openRow(QStringLiteral("Status"), {QStringLiteral("Communications")}, QStringLiteral("Files"));
    buildActions();
    buildLayout();
    restrictStatuses();
    // The change handler is set further down, so this first fill does not reach it.
    links().Reload();
    links().SetReadOnly(Archived);
    // Where withdrawn dates are kept for administrators, only they set one.
    if (dm.AdminSettings.RestrictWithdrawnDateAccess)
        edWithdrawn->setEnabled(dm.Session.AdminAccessRights == 2 && !Archived);
    // A different purchaser has a different own status to show. The actions are refreshed
    // whichever field changed.
    links().OnFieldChanged = [this](const QString& field) {
        if (field == QLatin1String("ProspGUID"))
            purchaserChanged();
        updateActions();
    };
    LoadSolicitorsEmail();
    // The own statuses are no linked fields, so Reload leaves their boxes alone and these two
    // calls fill them from Prospects.
    LoadPurchaserStatus();
    LoadVendorApplicantStatus();
    LoadMilestones();
    m_loading = false;
    updateActions();
}

TPurchaserForm::~TPurchaserForm() = default;

void TPurchaserForm::buildLayout()
{
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    tabInformation = buildInformation();
    PageControl->addTab(tabInformation, QStringLiteral("Information"));
    tabSalesChasing = buildSalesChasing();
    // Both pages go in before the signal is connected: QTabWidget sends currentChanged when it
    // gets its first page, and PageChanged would then run while the window is still being built.
    PageControl->addTab(tabSalesChasing, IsSale ? QStringLiteral("Sales Chasing") : QStringLiteral("Let Chasing"));
    // Leaving a page commits the row as it stands, without the sale rules.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageChanged(); });
    // The cast is not checked, so the layout made by the base class has to remain a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->addWidget(PageControl, 1);
    // An archived property is shown, not edited.
    tabInformation->setEnabled(!Archived);
    resize(1000, 680);
}

// Lays the page out in three columns: parties and details, dates and invoice, memos. The helpers
// that capture by reference are for use within this method only; the handlers that outlive it
// capture just this.
QWidget* TPurchaserForm::buildInformation()
{
    THWDataModule& m = dm();
    TFieldLinks& L = links();
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tabInformation"));
    auto* grid = new QGridLayout(page);
    // A date editor of the field, captioned in its group's form.
    const auto date = [&](QFormLayout* form, const QString& caption, const char* name, const QString& field) {
        // The parent is the group box on which the form was set, so the form must be installed on
        // its box before this helper is called.
        QWidget* editor = m.CreateSharedEditor(QStringLiteral("DatedNotesDate"), form->parentWidget());
        editor->setObjectName(QLatin1String(name));
        L.LinkUser(editor, field);
        form->addRow(caption, editor);
        return editor;
    };
    const auto money = [&](QWidget* parent, const char* name, const QString& field) {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QLatin1String(name));
        // "250k" is 250,000.
        CurrencyThousandsFilter::install(edit);
        L.Link(edit, field);
        return edit;
    };
    const QString party = IsSale ? QStringLiteral("Purchaser") : QStringLiteral("Lettee");

    // The purchaser and the own statuses.
    auto* left = new QVBoxLayout;
    grpPurchaser = group(page, party, "grpPurchaser");
    auto* pf = new QFormLayout(grpPurchaser);
    cbPurchaser = new QComboBox(grpPurchaser);
    cbPurchaser->setObjectName(QStringLiteral("cbPurchaser"));
    cbPurchaser->setMinimumContentsLength(24);
    cbPurchaser->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Lists just the blank entry and the present purchaser, so that the link made next has an item
    // to match the stored value. The full list waits for the first use.
    loadPurchaserList(false);
    L.Link(cbPurchaser, QStringLiteral("ProspGUID"));
    cbPurchaser->installEventFilter(new FillOnFirstUse(cbPurchaser, [this] { loadPurchaserList(true); }));
    const auto clear = [this] {
        // Index 0 is the blank entry and -1 means nothing is selected, so in both cases there is
        // no purchaser to clear.
        if (Archived || cbPurchaser->currentIndex() <= 0)
            return;
        // The row goes into edit before its field is emptied. The change is made on the field and
        // not in the box, so the box, the own status and the actions are then brought up to date
        // by hand.
        if (!editing())
            qHouses().Edit();
        qHouses().FieldByName(QStringLiteral("ProspGUID")).Clear();
        links().Reload();
        purchaserChanged();
        updateActions();
    };
    // Qt calls the filter installed last first, so a Delete press is used up here and does not get
    // to the fill filter.
    cbPurchaser->installEventFilter(new DeleteClears(cbPurchaser, clear));
    btnClearPurchaser = new QToolButton(grpPurchaser);
    btnClearPurchaser->setObjectName(QStringLiteral("btnClearPurchaser"));
    btnClearPurchaser->setText(QStringLiteral("×"));
    // Reads "No purchaser" for a sale and "No lettee" for a letting.
    btnClearPurchaser->setToolTip(QStringLiteral("No %1").arg(party.toLower()));
    connect(btnClearPurchaser, &QToolButton::clicked, this, clear);
    auto* row = new QHBoxLayout;
    row->addWidget(cbPurchaser, 1);
    row->addWidget(btnClearPurchaser);
    pf->addRow(row);
    // The own statuses are not fields of the row: they are saved with it.
    const auto ownStatus = [&](QWidget* parent, const char* name) {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QLatin1String(name));
        TFieldLinks::FillCombo(combo, m.PickList(QStringLiteral("OwnStatusCombo")), true);
        // QComboBox sends activated only for a choice by the user, so the setCurrentIndex calls in
        // the load methods do not put the row into edit.
        connect(combo, &QComboBox::activated, this, [this] { ownStatusChosen(); });
        return combo;
    };
    cbPurchaserStatus = ownStatus(grpPurchaser, "cbPurchaserStatus");
    pf->addRow(QStringLiteral("Status"), cbPurchaserStatus);
    left->addWidget(grpPurchaser);

    // A group of one captioned editor.
    const auto oneRow = [&](const QString& caption, const char* name, const QString& label, QWidget* editor) {
        QGroupBox* box = group(page, caption, name);
        auto* form = new QFormLayout(box);
        // The editors passed in were made as children of the page; adding the row moves them into
        // this box.
        form->addRow(label, editor);
        left->addWidget(box);
        return box;
    };
    cbVendorStatus = ownStatus(page, "cbVendorStatus");
    grpVendor =
        oneRow(QStringLiteral("Vendor (if also an applicant)"), "grpVendor", QStringLiteral("Status"), cbVendorStatus);

    grpDetails = group(page, QStringLiteral("Details"), "grpDetails");
    auto* df = new QFormLayout(grpDetails);
    edAskPrice = money(grpDetails, "edAskPrice", QStringLiteral("AskPrice"));
    df->addRow(QStringLiteral("Price - Asking"), edAskPrice);
    edSalePrice = money(grpDetails, "edSalePrice", QStringLiteral("SalePrice"));
    df->addRow(QStringLiteral("Price - Agreed"), edSalePrice);
    // Both status boxes are made for a sale and for a letting alike, because restrictStatuses
    // refills the two of them.
    cbSaleStatus = new QComboBox(grpDetails);
    cbSaleStatus->setObjectName(QStringLiteral("cbSaleStatus"));
    cbLettingStatus = new QComboBox(grpDetails);
    cbLettingStatus->setObjectName(QStringLiteral("cbLettingStatus"));
    TFieldLinks::FillCombo(cbSaleStatus, m.PickList(QStringLiteral("SaleStatusIntCombo")), false);
    TFieldLinks::FillCombo(cbLettingStatus, m.PickList(QStringLiteral("LettingStatusIntCombo")), false);
    // Only this box is linked and gets a row in the form. The other has no place in the layout and
    // is hidden, or it would be drawn over the corner of the group.
    QComboBox* status = IsSale ? cbSaleStatus : cbLettingStatus;
    (IsSale ? cbLettingStatus : cbSaleStatus)->hide();
    L.Link(status, QStringLiteral("SaleStatusInt"));
    df->addRow(QStringLiteral("Property Status"), status);
    cbTenure = NewLinkedCombo(L, m.PickList(QStringLiteral("TenureCombo")), grpDetails, QStringLiteral("cbTenure"),
                              QStringLiteral("LeaseInt"), false);
    df->addRow(QStringLiteral("Tenure"), cbTenure);
    cbTaxBand = new QComboBox(grpDetails);
    cbTaxBand->setObjectName(QStringLiteral("cbTaxBand"));
    // No band stored reads "Unknown".
    cbTaxBand->addItem(QStringLiteral("Unknown"), QVariant());
    // The letter serves as both text and data. With "Unknown" at index 0, A is at 1 and H at 8, so
    // a stored C selects index 3.
    for (char band = 'A'; band <= 'H'; ++band)
        cbTaxBand->addItem(QString(QLatin1Char(band)), QString(QLatin1Char(band)));
    L.Link(cbTaxBand, QStringLiteral("TaxBand"));
    df->addRow(QStringLiteral("Tax Band"), cbTaxBand);
    left->addWidget(grpDetails);

    cbNegotiator = NewLinkedCombo(L, m.PickList(QStringLiteral("NegInitsCombo")), page, QStringLiteral("cbNegotiator"),
                                  QStringLiteral("SalesNegotiatorGUID"), false);
    grpNegotiator =
        oneRow(QStringLiteral("Sales Negotiator"), "grpNegotiator", QStringLiteral("Negotiator"), cbNegotiator);
    edDeposit = money(page, "edDeposit", QStringLiteral("Deposit"));
    grpRental = oneRow(QStringLiteral("Rental"), "grpRental", QStringLiteral("Deposit"), edDeposit);
    // The deposit editor is made and linked for a sale too; only its group is hidden.
    grpRental->setVisible(!IsSale);
    left->addStretch(1);
    grid->addLayout(left, 0, 0);

    // The dates and the invoice.
    auto* middle = new QVBoxLayout;
    grpVendorDates =
        group(page, IsSale ? QStringLiteral("Vendor Dates") : QStringLiteral("Landlord Dates"), "grpVendorDates");
    auto* vd = new QFormLayout(grpVendorDates);
    edRegistration = date(vd, QStringLiteral("Registration"), "edRegistration", QStringLiteral("RegistrationDate"));
    edWithdrawn = date(vd, QStringLiteral("Withdrawn"), "edWithdrawn", QStringLiteral("WithdrawnDate"));
    edInstruction = date(vd, QStringLiteral("Instruction"), "edInstruction", QStringLiteral("InstructionDate"));
    middle->addWidget(grpVendorDates);

    grpPropertyDates = group(page, QStringLiteral("Property Dates"), "grpPropertyDates");
    auto* pd = new QFormLayout(grpPropertyDates);
    edAgreed = date(pd, QStringLiteral("Agreed"), "edAgreed", QStringLiteral("SaleAgreedDate"));
    cbSurvey = NewLinkedCheck(L, grpPropertyDates, QString(), QStringLiteral("cbSurvey"),
                              QStringLiteral("FullStructSurveyReqd"));
    pd->addRow(QStringLiteral("Dependent on Survey"), cbSurvey);
    edEstExchange =
        date(pd, QStringLiteral("Exchange (Provisional)"), "edEstExchange", QStringLiteral("EstExchangeDate"));
    edEstCompletion =
        date(pd, QStringLiteral("Completion  (Provisional)"), "edEstCompletion", QStringLiteral("EstCompletionDate"));
    edFallThrough = date(pd, QStringLiteral("Fall Through"), "edFallThrough", QStringLiteral("FallThroughDate"));
    edSolicitorInstructed = date(pd, QStringLiteral("Solicitor Instructed"), "edSolicitorInstructed",
                                 QStringLiteral("SolicitorInstructedDt"));
    edExchange = date(pd, QStringLiteral("Exchange (Actual)"), "edExchange", QStringLiteral("ExchangeDate"));
    edCompletion = date(pd, QStringLiteral("Completion (Actual)"), "edCompletion", QStringLiteral("CompletionDate"));
    // A letting has no survey, solicitor or exchange.
    for (QWidget* w : {static_cast<QWidget*>(cbSurvey), edEstExchange, edSolicitorInstructed, edExchange})
        pd->setRowVisible(w, IsSale);
    middle->addWidget(grpPropertyDates);

    grpInvoice = group(page, QStringLiteral("Invoice"), "grpInvoice");
    auto* inv = new QFormLayout(grpInvoice);
    edInvoiceNo = new QLineEdit(grpInvoice);
    edInvoiceNo->setObjectName(QStringLiteral("edInvoiceNo"));
    L.Link(edInvoiceNo, QStringLiteral("InvoiceNo"));
    inv->addRow(QStringLiteral("Invoice No"), edInvoiceNo);
    edPaid = date(inv, QStringLiteral("Paid"), "edPaid", QStringLiteral("PaidDate"));
    edOwnRefNo = new QLineEdit(grpInvoice);
    edOwnRefNo->setObjectName(QStringLiteral("edOwnRefNo"));
    L.Link(edOwnRefNo, QStringLiteral("OwnRefNo"));
    inv->addRow(QStringLiteral("Own Reference No"), edOwnRefNo);
    middle->addWidget(grpInvoice);
    middle->addStretch(1);
    grid->addLayout(middle, 0, 1);

    // The three memos.
    auto* right = new QVBoxLayout;
    const auto memo = [&](const QString& caption, const char* groupName, const char* name, const QString& field) {
        QGroupBox* box = group(page, caption, groupName);
        auto* l = new QVBoxLayout(box);
        auto* edit = new QPlainTextEdit(box);
        edit->setObjectName(QLatin1String(name));
        // Tab moves on to the next editor instead of typing a tab character into the memo.
        edit->setTabChangesFocus(true);
        L.Link(edit, field);
        l->addWidget(edit);
        // The same stretch for each memo shares the height of the column equally among them.
        right->addWidget(box, 1);
        return edit;
    };
    edSpecialConditions = memo(QStringLiteral("Special Conditions"), "grpSpecialConditions", "edSpecialConditions",
                               QStringLiteral("SpecialConditions"));
    edFixtures = memo(QStringLiteral("Fixtures and Fittings"), "grpFixtures", "edFixtures",
                      QStringLiteral("FixturesAndFittings"));
    edInfoNotes = memo(QStringLiteral("Info Notes"), "grpInfoNotes", "edInfoNotes", QStringLiteral("SaleNotes"));
    grid->addLayout(right, 0, 2);
    // Of eight parts of stretch the outer columns have three each and the dates two, so extra
    // width goes mainly to the lists and the memos.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 3);
    return page;
}

// Rebuilds the box from the start: the blank entry, the applicants if they are wanted, and the
// present purchaser if still missing.
void TPurchaserForm::loadPurchaserList(bool all)
{
    // Taken from the row, since the box is about to be emptied.
    const QString current = NormaliseGuid(qHouses().FieldByName(QStringLiteral("ProspGUID")).AsString());
    // The earlier value is put back at the end, not false: the constructor comes through here
    // while it is still loading, and must stay so.
    const bool was = m_loading;
    m_loading = true;
    // Without this, emptying and refilling the box would send currentIndexChanged for selections
    // nobody made.
    const QSignalBlocker quiet(cbPurchaser);
    cbPurchaser->clear();
    cbPurchaser->addItem(QString(), QVariant());
    // Once the full list has been asked for it stays on: a later call with false reads it again
    // and does not go back to the short one.
    m_allPurchasers = m_allPurchasers || all;
    if (m_allPurchasers) {
        // Live applicants by name and address; an archived property lists the archived ones too.
        QSqlQuery q =
            sql::exec(dm().dbHollowmere(),
                      QStringLiteral("SELECT P.\"GUID\", C.NameAndAddressString FROM Prospects P "
                                     "JOIN Clients C ON C.\"GUID\" = P.ClientGUID %1 ORDER BY C.NameAndAddressString")
                          .arg(Archived ? QString() : QStringLiteral("WHERE NOT COALESCE(P.Archived, FALSE)")));
        // The data is the normalised GUID, the same form as current, because findData compares the
        // two as they stand. The text is simplified so that line breaks in it become spaces.
        while (q.next())
            cbPurchaser->addItem(q.value(1).toString().simplified(), NormaliseGuid(q.value(0).toString()));
    }
    // The purchaser chosen, also when archived since.
    if (!current.isEmpty() && cbPurchaser->findData(current) < 0)
        cbPurchaser->addItem(GetPartyNameAndAddress(QStringLiteral("P"), current).simplified(), current);
    // A purchaser that is set is found here for certain, since a missing one was added just above.
    cbPurchaser->setCurrentIndex(current.isEmpty() ? 0 : cbPurchaser->findData(current));
    m_loading = was;
}

// Cuts the status lists when the setting is on, the stored status is 4 and the user's rights are
// below 2. The status comes from the row, so the row must be open. The selection is lost with the
// old entries, and the later links().Reload() brings it back.
void TPurchaserForm::restrictStatuses()
{
    const TUserSession& s = dm().Session;
    if (!dm().AdminSettings.RestrictWithdrawnDateAccess)
        return;
    if (qHouses().FieldByName(QStringLiteral("SaleStatusInt")).AsInteger() != 4 || s.AdminAccessRights >= 2)
        return;
    // A sale agreed may go only back on the market, on to exchange, or stay.
    for (QComboBox* combo : {cbSaleStatus, cbLettingStatus}) {
        const TPickList& shared = dm().PickList(combo == cbSaleStatus ? QStringLiteral("SaleStatusIntCombo")
                                                                      : QStringLiteral("LettingStatusIntCombo"));
        // Only the box is emptied; the shared pick list stays whole for other windows. From a list
        // with values 1 to 7, the entries 1, 3, 4 and 7 remain, in the order of the shared list.
        // Value 4 has to be among them for the stored status to be shown.
        combo->clear();
        for (const TPickItem& item : shared.Items())
            if (QList<int>{1, 3, 4, 7}.contains(item.Value.toInt()))
                combo->addItem(item.Description, item.Value);
    }
}

// Goes from the property to its vendor, on to the solicitor and the client record the solicitor is
// kept under, and takes one contact entry of type 4 from there. The joins are inner ones, so a gap
// anywhere on the way yields no row.
void TPurchaserForm::LoadSolicitorsEmail()
{
    SolicitorsEmail =
        sql::scalar(dm().dbHollowmere(),
                    QStringLiteral("SELECT T.\"Address\" FROM Vendors V "
                                   "JOIN Clients C ON C.\"GUID\" = V.ClientGUID "
                                   "JOIN Solicitors S ON S.\"GUID\" = COALESCE(V.SolicitorGUID, C.SolicitorGUID) "
                                   "JOIN Telephones T ON T.ClientGUID = S.ClientGUID "
                                   "WHERE V.HouseGUID = ? AND T.DeviceType = 4 LIMIT 1"),
                    {GuidParam(HouseGUID)})
            .toString();
}

// Shows the status stored for the purchaser now in the row. It sets the box and the remembered
// value afresh, so a choice not yet saved is replaced.
void TPurchaserForm::LoadPurchaserStatus()
{
    const QString prosp = qHouses().FieldByName(QStringLiteral("ProspGUID")).AsString();
    const bool chosen = !prosp.isEmpty();
    QVariant status;
    // Without a purchaser no query runs and the status stays null, which leads to row 0 and a
    // disabled box.
    if (chosen)
        status =
            sql::scalar(dm().dbHollowmere(), QStringLiteral("SELECT OwnStatusInt FROM Prospects WHERE \"GUID\" = ?"),
                        {GuidParam(prosp)});
    // A null status goes straight to row 0. A value the list does not have makes findData return
    // -1, and the next line turns that into row 0 too.
    const int index = status.isNull() ? 0 : cbPurchaserStatus->findData(status.toInt());
    cbPurchaserStatus->setCurrentIndex(index < 0 ? 0 : index);
    // What is remembered is the stored value, not the row shown: a stored 5 that is missing from
    // the list shows row 0 but is kept as 5.
    cbPurchaserStatus->setProperty(kTag, status.isNull() ? 0 : status.toInt());
    cbPurchaserStatus->setEnabled(chosen && !Archived);
}

// Finds the vendor among the live applicants through the client record that both entries share,
// and shows that applicant's own status.
void TPurchaserForm::LoadVendorApplicantStatus()
{
    // Emptied first, so that a reload which finds no applicant does not keep the GUID of an
    // earlier lookup.
    VendorProspGUID.clear();
    const QString client = GetPartyClientGUID(dm().dbHollowmere(), false, HouseGUID);
    QSqlRecord r;
    // With no client the record stays empty, and the case ends in the same branch as a client who
    // is not a live applicant. Of several registrations the query takes the first by date, and the
    // GUID decides between equal dates.
    if (!client.isEmpty())
        r = sql::firstRow(
            dm().dbHollowmere(),
            QStringLiteral("SELECT \"GUID\", OwnStatusInt FROM Prospects WHERE ClientGUID = ? "
                           "AND NOT COALESCE(Archived, FALSE) ORDER BY RegistrationDate, \"GUID\" LIMIT 1"),
            {GuidParam(client)});
    // No applicant: the box shows row 0, remembers 0 and cannot be used, and VendorProspGUID stays
    // empty.
    if (r.isEmpty()) {
        cbVendorStatus->setCurrentIndex(0);
        cbVendorStatus->setProperty(kTag, 0);
        cbVendorStatus->setEnabled(false);
        return;
    }
    VendorProspGUID = NormaliseGuid(r.value(0).toString());
    const int index = r.value(1).isNull() ? 0 : cbVendorStatus->findData(r.value(1).toInt());
    cbVendorStatus->setCurrentIndex(index < 0 ? 0 : index);
    cbVendorStatus->setProperty(kTag, r.value(1).isNull() ? 0 : r.value(1).toInt());
    cbVendorStatus->setEnabled(!Archived);
}

// Brings the own status into line with the purchaser in the row. The link handler calls it after a
// change in the box, and the clear action calls it directly.
void TPurchaserForm::purchaserChanged()
{
    if (m_loading)
        return;
    // Leaves the box in the state LoadPurchaserStatus gives it for no purchaser, without going
    // through the lookup.
    if (qHouses().FieldByName(QStringLiteral("ProspGUID")).IsNull()) {
        cbPurchaserStatus->setCurrentIndex(0);
        cbPurchaserStatus->setProperty(kTag, 0);
        cbPurchaserStatus->setEnabled(false);
        return;
    }
    LoadPurchaserStatus();
}

void TPurchaserForm::ownStatusChosen()
{
    // An archived property has its status boxes disabled already; the test here also keeps its row
    // out of edit.
    if (m_loading || Archived)
        return;
    // Saved with the row: the row goes into edit so that Save is offered.
    if (!editing())
        qHouses().Edit();
    updateActions();
}

// Gives the editor in which a field of the sale rules is entered. The result is null for None, so
// callers have to test it before use.
QWidget* TPurchaserForm::EditorOf(TSaleField field) const
{
    using F = TSaleField;
    switch (field) {
    case F::None:
        return nullptr;
    case F::Status:
        // The two boxes stand for the same field; this is the one that is shown and linked.
        return IsSale ? cbSaleStatus : cbLettingStatus;
    case F::TaxBand:
        return cbTaxBand;
    case F::Tenure:
        return cbTenure;
    case F::FallThrough:
        return edFallThrough;
    case F::Purchaser:
        return cbPurchaser;
    case F::AskPrice:
        return edAskPrice;
    case F::Instruction:
        return edInstruction;
    case F::AgreedPrice:
        return edSalePrice;
    case F::EstExchange:
        return edEstExchange;
    case F::EstCompletion:
        return edEstCompletion;
    case F::Exchange:
        return edExchange;
    case F::Completion:
        return edCompletion;
    case F::Paid:
        return edPaid;
    case F::Agreed:
        return edAgreed;
    case F::Withdrawn:
        return edWithdrawn;
    case F::VendorStatus:
        return cbVendorStatus;
    }
    // Reached only by a value outside the cases above. As the switch has no default label, a
    // compiler that checks enum switches can point out a new field that is not handled.
    return nullptr;
}

// Fills the window again without rebuilding it. The editors, links and filters stay as they are;
// only the values are read anew.
void TPurchaserForm::rowReloaded()
{
    m_loading = true;
    // The purchaser as stored may be one the box does not list yet.
    const QString current = NormaliseGuid(qHouses().FieldByName(QStringLiteral("ProspGUID")).AsString());
    // The entry has to be there before Reload, which can only select an item that exists. Adding
    // one entry also saves reading the whole list again.
    if (!current.isEmpty() && cbPurchaser->findData(current) < 0)
        cbPurchaser->addItem(GetPartyNameAndAddress(QStringLiteral("P"), current).simplified(), current);
    links().Reload();
    // Both own statuses are read from the database again, so a choice that was not stored is
    // dropped along with its remembered value.
    LoadPurchaserStatus();
    LoadVendorApplicantStatus();
    // Cleared before the actions are refreshed, so that the user's next choice counts again.
    m_loading = false;
    updateActions();
}

} // namespace hlm
