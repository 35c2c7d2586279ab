/*
 * Runs a modal dialog in which an address is typed or picked from a postcode look-up, and writes
 * the accepted one to a dataset row. EditAddressDlg reads the columns, fills blanks with defaults,
 * runs the form and stores the parts plus their joined text. Inside the form, Search fills a model
 * behind a sorting proxy; picking a row makes chooseResult fetch the parts and pass them to
 * fillEdits. m_filling keeps the field handlers from setting Changed while code writes to them,
 * and Searching blocks saving, closing and a second search. SetAddressEntryEnvironment must run
 * before settings are taken from the program.
 */
#include "shell/record/AddressFrm.h"

#include "platform/postcode/AFDData.h"
#include "shell/data/DataModule.h"
#include "platform/db/Dataset.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "platform/postcode/HWPostcode.h"
#include "shell/common/PickLists.h"
#include "platform/db/TDBWithSession.h"
#include "shell/data/ColumnWidths.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm {

namespace {

// Copied into each settings object when it is made, so a later change does not reach a dialog
// already open.
bool g_pcPlusInstalled = false;
QString g_localeCountry;
// The table whose address columns set the widths of the dialog's lines.
const QString AddressTable = QStringLiteral("Houses");

// The column order of m_memTbl; the items Search passes to appendRow must stand in this order.
enum ResultColumn { colID, colAddress, colPostcode, colKey };

// The hourglass while the kit works.
struct WaitCursor {
    // Qt stacks override cursors, so each one set needs one restore. The destructor does it even
    // when the search leaves its block by an exception.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The list only suggests: other text may be typed, and NoInsert keeps Return from adding it to the
// entries. Filling an empty combo selects its first entry, so the index is put back to -1 to start
// blank. A null list gives a combo without entries.
QComboBox* addressCombo(TPickList* list)
{
    auto* combo = new QComboBox;
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    if (list)
        combo->addItems(list->Descriptions());
    combo->setCurrentIndex(-1);
    return combo;
}

// Tag is the index of the list's default entry. With 5 entries, Tag 2 gives the third description,
// while 5, -1 or 999 gives an empty string, as does a null list. 999 means no default even in a
// list long enough to have that index.
QString defaultOf(const TPickList* list)
{
    return list && list->Tag != 999 && list->Tag >= 0 && list->Tag < list->Count() ? list->Item(list->Tag).Description
                                                                                   : QString();
}

} // namespace

void SetAddressEntryEnvironment(bool pcPlusInstalled, const QString& localeCountry)
{
    g_pcPlusInstalled = pcPlusInstalled;
    g_localeCountry = localeCountry;
}

bool PCPlusInstalled()
{
    return g_pcPlusInstalled;
}

QString AddressLocaleCountry()
{
    return g_localeCountry;
}

// Without a data module, only the two start-up values are filled in and the rest keeps its initial
// state. The pick lists are passed by address, so they have to outlive every form that uses the
// settings.
TAddressFormSettings AddressFormSettingsFromProgram()
{
    TAddressFormSettings s;
    s.KitPresent = PCPlusInstalled();
    s.LocaleCountry = AddressLocaleCountry();
    if (THWDataModule* dm = HWDataModule) {
        s.AFDCounty = dm->AdminSettings.AFDCounty;
        s.ValidatePostcode = dm->AdminSettings.ValidatePostcode;
        s.AdminAccessRights = dm->Session.AdminAccessRights;
        s.Towns = &dm->PickList(QStringLiteral("DefTownCombo"));
        s.Counties = &dm->PickList(QStringLiteral("DefCountyCombo"));
        s.Countries = &dm->PickList(QStringLiteral("DefCountryCombo"));
        // The session is opened when a default is added, not when the settings are made, and lasts
        // for that one insert.
        s.StoreDefault = [](int type, const QString& text) {
            TDBWithSession session;
            InsertAddressDefault(session.db(), type, text);
        };
    }
    return s;
}

// A part that has text is never replaced. Town and county stay blank when their list has no
// default; the country then falls back once more, to the locale's country.
TAddressParts WithAddressDefaults(TAddressParts parts, const TAddressFormSettings& settings)
{
    if (parts.Town.isEmpty())
        parts.Town = defaultOf(settings.Towns);
    if (parts.County.isEmpty())
        parts.County = defaultOf(settings.Counties);
    if (parts.Country.isEmpty()) {
        parts.Country = defaultOf(settings.Countries);
        if (parts.Country.isEmpty())
            parts.Country = settings.LocaleCountry;
    }
    return parts;
}

TAddressForm::TAddressForm(QWidget* owner, TAddressFormSettings settings)
    : QDialog(owner), m_settings(std::move(settings))
{
    setObjectName(QStringLiteral("AddressForm"));
    setWindowTitle(QStringLiteral("Enter Address"));
    // Creates every widget, so it has to come before the lines below that disable or hide some of
    // them.
    build();
    if (!m_settings.KitPresent) {
        // A plain address editor: no look-up, no results grid.
        edPostCodeFind->setEnabled(false);
        cbSearchType->setEnabled(false);
        gAddress->hide();
        ResultMessage->setText(MsgNoAddressData);
        ResultMessage->setWordWrap(true);
    }
    adjustSize();
    if (owner)
        CentreFormOnControl(this, owner);
    updateActions();
}

void TAddressForm::build()
{
    auto* root = new QVBoxLayout(this);

    // The search bar.
    auto* bar = new QHBoxLayout;
    cbSearchType = new QComboBox;
    cbSearchType->setObjectName(QStringLiteral("cbSearchType"));
    cbSearchType->addItems({QStringLiteral("Postcode Search"), QStringLiteral("General Search")});
    edPostCodeFind = new QLineEdit;
    edPostCodeFind->setObjectName(QStringLiteral("edPostCodeFind"));
    aSearch = new QAction(QStringLiteral("Search"), this);
    aClear = new QAction(QStringLiteral("Clear"), this);
    aSave = new QAction(QStringLiteral("Save"), this);
    auto toolButton = [](QAction* a) {
        auto* b = new QToolButton;
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return b;
    };
    bar->addWidget(cbSearchType);
    bar->addWidget(edPostCodeFind, 1);
    bar->addWidget(toolButton(aSearch));
    bar->addWidget(toolButton(aClear));
    root->addLayout(bar);

    // The address.
    auto* form = new QFormLayout;
    // Every address kept (properties, clients, branches) has columns of the
    // same widths: the dialog holds a line to its column's width.
    auto edit = [this](const char* name, const QString& column) {
        auto* e = new QLineEdit;
        e->setObjectName(QLatin1String(name));
        LimitToColumn(e, AddressTable, column);
        wireTyping(e);
        return e;
    };
    edHouseNameNo = edit("edHouseNameNo", QStringLiteral("Address_HouseNo"));
    edStreet = edit("edStreet", QStringLiteral("Address_Street"));
    edLine1 = edit("edLine1", QStringLiteral("Address_Line1"));
    edLine2 = edit("edLine2", QStringLiteral("Address_Line2"));
    edPostCode = new QLineEdit;
    edPostCode->setObjectName(QStringLiteral("edPostCode"));
    edPostCode->setMaxLength(10);
    // textEdited fires for typing but not for setText, so this handler does not call itself.
    // setText moves the cursor to the end, hence the saved position: a letter typed as the second
    // character leaves the cursor at 2, and typing can go on in the middle.
    connect(edPostCode, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int pos = edPostCode->cursorPosition();
        edPostCode->setText(text.toUpper());
        edPostCode->setCursorPosition(pos);
    });
    // Unlike textEdited, textChanged also fires when code sets the text, which is why m_filling is
    // tested here.
    connect(edPostCode, &QLineEdit::textChanged, this, [this] {
        if (!m_filling) {
            Changed = true;
            updateActions();
        }
    });
    cbTown = addressCombo(m_settings.Towns);
    cbTown->setObjectName(QStringLiteral("cbTown"));
    cbCounty = addressCombo(m_settings.Counties);
    cbCounty->setObjectName(QStringLiteral("cbCounty"));
    cbCountry = addressCombo(m_settings.Countries);
    cbCountry->setObjectName(QStringLiteral("cbCountry"));
    LimitToColumn(cbTown->lineEdit(), AddressTable, QStringLiteral("Address_Town"));
    LimitToColumn(cbCounty->lineEdit(), AddressTable, QStringLiteral("Address_County"));
    LimitToColumn(cbCountry->lineEdit(), AddressTable, QStringLiteral("Address_Country"));
    const bool admin = m_settings.AdminAccessRights >= 1;
    // The type is 1 for town, 2 for county and 3 for country; addDefault passes it to StoreDefault
    // and picks its wording by it. Without admin rights no button is made, and the pointer has to
    // be null already, since it is tested below and again in updateActions.
    auto comboRow = [this, admin](QComboBox* combo, TPickList* list, int type, QToolButton** button) {
        wireTyping(combo->lineEdit());
        auto* row = new QHBoxLayout;
        row->addWidget(combo, 1);
        if (admin) {
            *button = new QToolButton;
            (*button)->setText(QStringLiteral("+"));
            (*button)->setToolTip(QStringLiteral("Add to the default list"));
            connect(*button, &QToolButton::clicked, this, [this, combo, list, type] { addDefault(combo, list, type); });
        }
        if (*button)
            row->addWidget(*button);
        return row;
    };
    form->addRow(QStringLiteral("House Name/No"), edHouseNameNo);
    form->addRow(QStringLiteral("Street"), edStreet);
    form->addRow(QStringLiteral("Additional"), edLine1);
    form->addRow(QStringLiteral("Locality"), edLine2);
    form->addRow(QStringLiteral("Town"), comboRow(cbTown, m_settings.Towns, 1, &btnAddTown));
    form->addRow(QStringLiteral("County"), comboRow(cbCounty, m_settings.Counties, 2, &btnAddCounty));
    form->addRow(QStringLiteral("Postcode"), edPostCode);
    form->addRow(QStringLiteral("Country"), comboRow(cbCountry, m_settings.Countries, 3, &btnAddCountry));
    root->addLayout(form);

    // The results.
    m_memTbl = new QStandardItemModel(0, 4, this);
    m_memTbl->setHorizontalHeaderLabels(
        {QStringLiteral("ID"), QStringLiteral("Address"), QStringLiteral("Postcode"), QStringLiteral("Key")});
    // The grid shows this proxy, so the row numbers used by the grid, resultAddress and
    // chooseResult are sorted positions, not rows of m_memTbl. Sorting compares text: "10 High
    // Street" comes before "9 High Street".
    m_sorted = new QSortFilterProxyModel(this);
    m_sorted->setSourceModel(m_memTbl);
    m_sorted->setSortCaseSensitivity(Qt::CaseInsensitive);
    m_sorted->sort(colAddress);
    gAddress = new QTableView;
    gAddress->setObjectName(QStringLiteral("gAddress"));
    gAddress->setModel(m_sorted);
    gAddress->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gAddress->setSelectionBehavior(QAbstractItemView::SelectRows);
    gAddress->setSelectionMode(QAbstractItemView::SingleSelection);
    gAddress->verticalHeader()->hide();
    gAddress->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    gAddress->horizontalHeader()->setStretchLastSection(false);
    gAddress->horizontalHeader()->setSectionResizeMode(colAddress, QHeaderView::Stretch);
    // Hidden columns keep their data: chooseResult reads the key from one of them.
    gAddress->setColumnHidden(colID, true);
    gAddress->setColumnHidden(colKey, true);
    gAddress->setColumnHidden(colPostcode, true);
    gAddress->setMinimumHeight(200);
    // setModel creates the selection model, so this connection has to follow it. Moving to a row
    // by mouse or arrow key fetches its address at once; the two flags keep the row changes made
    // by Search itself from doing so.
    connect(gAddress->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!Searching && !m_filling && current.isValid())
                    chooseResult(current.row());
            });
    // Return in the results takes the highlighted address (rather than saving).
    gAddress->installEventFilter(this);
    root->addWidget(gAddress, 1);

    // The status and the buttons.
    auto* bottom = new QHBoxLayout;
    ResultMessage = new QLabel;
    ResultMessage->setObjectName(QStringLiteral("ResultMessage"));
    bottom->addWidget(ResultMessage, 1);
    auto* save = new QPushButton(QStringLiteral("Save"));
    save->setObjectName(QStringLiteral("btnSave"));
    connect(save, &QPushButton::clicked, aSave, &QAction::trigger);
    // A push button does not follow an action by itself, so its enabled state is copied at each
    // change. The tool buttons above follow theirs through setDefaultAction.
    connect(aSave, &QAction::changed, save, [save, this] { save->setEnabled(aSave->isEnabled()); });
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(cancel, &QPushButton::clicked, this, &TAddressForm::reject);
    bottom->addWidget(save);
    bottom->addWidget(cancel);
    root->addLayout(bottom);

    connect(aSearch, &QAction::triggered, this, &TAddressForm::Search);
    connect(aClear, &QAction::triggered, this, &TAddressForm::ClearAddress);
    connect(aSave, &QAction::triggered, this, &TAddressForm::Save);
    // The find box serves the postcode search alone. A general search leaves the address fields as
    // typed and hands them over as they are.
    connect(cbSearchType, &QComboBox::currentIndexChanged, this, [this](int index) {
        edPostCodeFind->setEnabled(m_settings.KitPresent && index == int(TAddressSearchType::Postcode));
    });
    connect(edPostCodeFind, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int pos = edPostCodeFind->cursorPosition();
        edPostCodeFind->setText(UpperCaseFindText(text));
        edPostCodeFind->setCursorPosition(pos);
    });
    // Bound to textChanged, so a postcode put in the box by code can start a search just as typing
    // does.
    connect(edPostCodeFind, &QLineEdit::textChanged, this, &TAddressForm::findTextChanged);
    for (QComboBox* combo : {cbTown, cbCounty, cbCountry})
        connect(combo, &QComboBox::currentTextChanged, this, [this] {
            if (!m_filling)
                Changed = true;
            // Runs during filling too, because the + buttons depend on the combo's text whoever
            // set it.
            updateActions();
        });
    resize(520, m_settings.KitPresent ? 560 : 320);
}

// Capitalises while the user types and records the change. The text is set again only when
// capitalising altered it, because setText clears the undo history and moves the cursor to the
// end.
void TAddressForm::wireTyping(QLineEdit* e)
{
    connect(e, &QLineEdit::textEdited, this, [e](const QString& text) {
        const QString capitalised = CapitaliseTypedAddress(text);
        if (capitalised != text) {
            const int pos = e->cursorPosition();
            e->setText(capitalised);
            e->setCursorPosition(pos);
        }
    });
    connect(e, &QLineEdit::textChanged, this, [this] {
        if (!m_filling) {
            Changed = true;
            updateActions();
        }
    });
}

// fillEdits leaves Changed true, so it is reset afterwards. Defaults that EditAddressDlg put into
// blank parts therefore do not count as a change, and Save stays off until something is edited or
// picked.
void TAddressForm::setAddress(const TAddressParts& p)
{
    fillEdits(p);
    Changed = false;
    updateActions();
}

// Sets Changed although the handlers are held back, since a picked address is something to save.
// m_filling is false on return, even if the caller had set it before the call.
void TAddressForm::fillEdits(const TAddressParts& p)
{
    m_filling = true;
    edHouseNameNo->setText(p.HouseNo);
    edStreet->setText(p.Street);
    edLine1->setText(p.Line1);
    edLine2->setText(p.Line2);
    cbTown->setEditText(p.Town);
    cbCounty->setEditText(p.County);
    edPostCode->setText(p.PostCode.toUpper());
    cbCountry->setEditText(p.Country);
    m_filling = false;
    Changed = true;
    updateActions();
}

TAddressParts TAddressForm::address() const
{
    // The values fill the struct by position, so their order has to be that of its members.
    return {edHouseNameNo->text(), edStreet->text(), edLine1->text(),      edLine2->text(),
            cbTown->currentText(), cbCounty->currentText(), edPostCode->text(), cbCountry->currentText()};
}

int TAddressForm::resultCount() const
{
    return m_sorted->rowCount();
}

// The row is a sorted position; one out of range gives an empty string.
QString TAddressForm::resultAddress(int row) const
{
    return m_sorted->index(row, colAddress).data().toString();
}

bool TAddressForm::postcodeColumnShown() const
{
    return !gAddress->isColumnHidden(colPostcode);
}

// Has to be called after each change of Changed, Searching or a combo's text, as the actions do
// not watch these themselves.
void TAddressForm::updateActions()
{
    const bool kit = m_settings.KitPresent;
    aSearch->setEnabled(!Searching && kit);
    aClear->setEnabled(!Searching && kit);
    aSave->setEnabled(Changed && !Searching);
    if (btnAddTown)
        btnAddTown->setEnabled(canAddDefault(cbTown, false));
    if (btnAddCounty)
        btnAddCounty->setEnabled(canAddDefault(cbCounty, false));
    if (btnAddCountry)
        btnAddCountry->setEnabled(canAddDefault(cbCountry, true));
}

// Compares with the combo's own entries, so it also works without a pick list, and a name just
// added by addDefault is known at once.
bool TAddressForm::canAddDefault(QComboBox* combo, bool country) const
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return CanAddAddressDefault(combo->currentText(), items, country);
}

void TAddressForm::addDefault(QComboBox* combo, TPickList* list, int addressType)
{
    const QString text = combo->currentText();
    if (!canAddDefault(combo, addressType == 3))
        return;
    // The default lists keep shorter names than an address line holds.
    if (const int width = CatalogueTextWidth(QStringLiteral("DefAddresses"), QStringLiteral("DefAddress"));
        width > 0 && text.size() > width) {
        static const QStringList kinds{QStringLiteral("Town"), QStringLiteral("County"), QStringLiteral("Country")};
        ShowMessageDlg(this, TextTooLongMessage(kinds.value(addressType - 1), width), mtError, {mbOK});
        return;
    }
    // Stored first: if this throws, neither the combo nor the shared list shows a name that was
    // not kept.
    if (m_settings.StoreDefault)
        m_settings.StoreDefault(addressType, text);
    // The new entry leaves the address itself as it was, so m_filling keeps Changed from being
    // set.
    m_filling = true;
    combo->addItem(text);
    combo->setEditText(text);
    m_filling = false;
    if (list)
        list->Add(text, text);
    updateActions();
}

// Runs at every change of the find box. Text that is no valid postcode stops early, and a valid
// one is probed first, so Search starts only when the look-up answers with 0 or more. A failed
// probe is silent here; the Search button is what reports the error.
void TAddressForm::findTextChanged(const QString& text)
{
    if (Searching || !m_settings.KitPresent)
        return;
    const QString find = text.trimmed();
    if (!IsValidPostcode(find))
        return;
    AFDRecord probe;
    probe.setField("Lookup", find);
    if (m_settings.Call(AFDLookupPostcode, probe) >= 0)
        Search();
}

void TAddressForm::showKitError(int code)
{
    ShowMessageDlg(this, AFDErrorText(code), mtInformation, {mbOK});
}

// Looks up what was entered and lists the addresses found. A postcode search blanks the fields
// first and puts them back on an error or an empty result. One address is taken straight away;
// several wait for a choice.
void TAddressForm::Search()
{
    if (Searching || !m_settings.KitPresent)
        return;
    // Set before the old rows are removed, because removing them can move the grid's current row
    // and would fetch an address.
    Searching = true;
    updateActions();
    m_memTbl->removeRows(0, m_memTbl->rowCount());
    ResultMessage->clear();
    TAddressSearchOutcome outcome;
    // Taken before the fields are cleared below: it is both the input of a general search and what
    // restore puts back.
    const TAddressParts current = address();
    {
        WaitCursor wait;
        const auto type = TAddressSearchType(cbSearchType->currentIndex());
        // The fields are emptied because the address picked later replaces them. It matters for
        // the fetch too, since chooseResult passes on whatever stands in edLine1.
        if (type == TAddressSearchType::Postcode) {
            m_filling = true;
            for (QLineEdit* e : {edHouseNameNo, edStreet, edLine1, edLine2, edPostCode})
                e->clear();
            for (QComboBox* c : {cbTown, cbCounty, cbCountry})
                c->setEditText(QString());
            m_filling = false;
        }
        outcome = RunAddressSearch(type, edPostCodeFind->text(), current, m_settings.Call);
    }
    // A search that finds nothing gives back what was typed.
    const auto restore = [&] {
        m_filling = true;
        fillEdits(current);
        m_filling = false;
    };
    // Negative codes are errors. Searching is cleared before the message is shown, so the form is
    // usable again as soon as the message is closed.
    if (outcome.ErrorCode < 0) {
        restore();
        Searching = false;
        updateActions();
        showKitError(outcome.ErrorCode);
        return;
    }
    if (outcome.Results.isEmpty())
        restore();
    if (!outcome.PostcodeMoved.isEmpty())
        ShowMessageDlg(this, outcome.PostcodeMoved, mtInformation, {mbOK});
    m_filling = true;
    for (const TAddressResult& r : outcome.Results) {
        auto* id = new QStandardItem;
        id->setData(r.ID, Qt::DisplayRole);
        m_memTbl->appendRow({id, new QStandardItem(r.Address), new QStandardItem(r.Postcode), new QStandardItem(r.Key)});
    }
    m_filling = false;
    ResultMessage->setText(outcome.Status);
    m_fieldSearch = outcome.FieldSearch;
    Searching = false;
    // The rows of a field search can have different postcodes, so the column is shown for it and
    // hidden after a postcode search.
    gAddress->setColumnHidden(colPostcode, !outcome.FieldSearch);
    gAddress->setFocus();
    // With 12 results the first is highlighted but not fetched, as m_filling holds back the row
    // handler; Return then takes it through eventFilter. With exactly 1 there is nothing to
    // choose, so it is fetched directly.
    if (resultCount() > 0) {
        m_filling = true;
        gAddress->setCurrentIndex(m_sorted->index(0, colAddress));
        m_filling = false;
        if (resultCount() == 1)
            chooseResult(0);
    }
    updateActions();
}

// The row is a sorted position, so the key is read through the proxy. On a negative error the
// message is shown and the fields keep what they had.
void TAddressForm::chooseResult(int row)
{
    const QString key = m_sorted->index(row, colKey).data().toString();
    int error = 0;
    const TAddressParts parts = FetchKitAddress(key, m_settings.AFDCounty, edLine1->text(), m_settings.Call, &error);
    if (error < 0) {
        showKitError(error);
        return;
    }
    fillEdits(parts);
}

// m_filling is not set here, so clearing a field that had text counts as a change by the user. The
// find box and the results stay.
void TAddressForm::ClearAddress()
{
    for (QLineEdit* e : {edHouseNameNo, edStreet, edLine1, edLine2, edPostCode})
        e->clear();
    for (QComboBox* c : {cbTown, cbCounty, cbCountry})
        c->setEditText(QString());
}

// Returns true when the dialog was accepted and false when it stays open, either during a search
// or to correct the postcode.
bool TAddressForm::Save()
{
    if (Searching)
        return false;
    if (AddressPostcodeAcceptable(address(), m_settings.ValidatePostcode)) {
        accept();
        return true;
    }
    const int answer = ShowMessageDlg(this, QStringLiteral("The postcode entered is invalid. Do you wish to correct it?"),
                                      mtWarning, {mbYes, mbNo}, 0,
                                      {QStringLiteral("Correct"), QStringLiteral("Don't Correct")});
    // Only an explicit "Don't Correct" accepts the postcode as typed; any other answer returns to
    // its field.
    if (answer == mrNo) {
        accept();
        return true;
    }
    edPostCode->setFocus();
    return false;
}

// Qt brings Escape and the window's close button here as well as Cancel, so unsaved changes are
// asked about on each of these ways out. Nothing closes the form this way while a search runs.
void TAddressForm::reject()
{
    if (Searching)
        return;
    if (Changed
        && !MayCloseUnsaved(this, QStringLiteral("Do you wish to save changes made to the address?"), mtWarning,
                            [this] { Save(); }))
        return;
    QDialog::reject();
}

void TAddressForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_settings.KitPresent)
        return;
    edPostCodeFind->setFocus();
    // The zero timer lets the event loop finish showing the form first, so the results and
    // messages of a search on preset text appear over a visible window.
    if (!edPostCodeFind->text().trimmed().isEmpty())
        QTimer::singleShot(0, this, &TAddressForm::Search);
}

bool TAddressForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == gAddress && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const QModelIndex current = gAddress->currentIndex();
        // The row Search highlighted is already current, so choosing it brings no row change; this
        // is how the keyboard takes it. Returning true stops the key from reaching the dialog's
        // buttons.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && current.isValid() && !Searching) {
            chooseResult(current.row());
            edHouseNameNo->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAddressForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelpContext(AddressFormHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

// The settings are gathered anew at each call, so changed admin settings apply from the next
// dialog.
bool EditAddressDlg(QWidget* owner, TDataSet& dataset, const QString& addressColumn)
{
    return EditAddressDlg(owner, dataset, addressColumn, AddressFormSettingsFromProgram());
}

// Returns false on cancel, with the dataset untouched. On true the row holds the new values but is
// not posted; that is left to the caller.
bool EditAddressDlg(QWidget* owner, TDataSet& dataset, const QString& addressColumn,
                    const TAddressFormSettings& settings)
{
    TAddressParts parts;
    const QStringList& columns = AddressColumnNames();
    // The list holds pointers into parts, in the order of the column names, so writing through it
    // fills the struct. It has to be taken again below for saved, a different object.
    QList<QString*> values = AddressPartList(parts);
    for (int i = 0; i < columns.size(); ++i)
        *values[i] = dataset.FieldByName(columns.at(i)).AsString();
    TAddressForm form(owner, settings);
    form.setAddress(WithAddressDefaults(parts, settings));
    if (RunModal(form) != QDialog::Accepted)
        return false;
    // Edit is called only when the row is not yet being edited or inserted, so changes already
    // pending in it are kept.
    if (dataset.State() != dsEdit && dataset.State() != dsInsert)
        dataset.Edit();
    TAddressParts saved = form.address();
    values = AddressPartList(saved);
    for (int i = 0; i < columns.size(); ++i) {
        *values[i] = values[i]->trimmed();
        dataset.FieldByName(columns.at(i)).SetAsString(*values[i]);
    }
    // Comes after the loop because the trimming there changed saved itself, so the joined text is
    // built from the same values as the columns.
    dataset.FieldByName(addressColumn).SetAsString(BuildAddressText(saved));
    return true;
}

} // namespace hlm
