/*
 * Copies clients' contact entries, shows them in read-only grids and turns clicks on their kind
 * pictures into actions. A grid gets its columns from ContactNumberColumns and an event filter
 * from ConnectContactClicks; the filter focuses the clicked row and hands the grid's dataset to
 * ContactEntryClicked, which opens an e-mail itself or passes the click to HWDataModule. The rows
 * come from BuildContactNumbersSQL through OpenPartyNumbers or OpenContactEntries. The copying
 * functions write through the caller's unit and leave the commit to it.
 */
#include "shell/clients/ContactEntries.h"

#include "letters/api/LetterWindows.h"

#include "shell/data/DataModule.h"
#include "shell/data/ClientNames.h"
#include "shell/data/RefNumbers.h"
#include "platform/db/Guid.h"
#include "platform/system/Desktop.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "shell/common/ImageLists.h"
#include "shell/common/ModuleRegistry.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "shell/common/TelClick.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QMouseEvent>
#include <memory>

namespace hlm {

QString CopyClientForAnotherParty(db::Unit& unit, const QString& primaryClientGUID, const QString& branchRef)
{
    QSqlDatabase& db = unit.db();
    // The primary is looked up before a reference is requested, so a missing one returns empty
    // with nothing inserted.
    if (primaryClientGUID.isEmpty() ||
        sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Clients WHERE \"GUID\" = ?"), {primaryClientGUID}).toInt() == 0)
        return {};
    const QString client = NewGuid();
    const QString ref = GetNextRefNo(unit, branchRef, QStringLiteral("C"));
    // The first three values fill the placeholders of the SELECT list (new GUID, new reference,
    // Important as false), the fourth picks the row to copy. The two column lists must keep the
    // same order, because INSERT ... SELECT pairs them by position. The name columns are in
    // neither list.
    sql::exec(db,
              QStringLiteral("INSERT INTO Clients (\"GUID\", ClientRef, Important, SolicitorGUID, EstateAgentGUID, "
                             "Company, UserCategory, SourceInt, \"Address\", Address_HouseNo, Address_Street, "
                             "Address_Line1, Address_Line2, Address_Town, Address_County, Address_PostCode, "
                             "Address_Country, Longtitude, Latitude) "
                             "SELECT ?, ?, ?, SolicitorGUID, EstateAgentGUID, Company, UserCategory, SourceInt, "
                             "\"Address\", Address_HouseNo, Address_Street, Address_Line1, Address_Line2, "
                             "Address_Town, Address_County, Address_PostCode, Address_Country, Longtitude, Latitude "
                             "FROM Clients WHERE \"GUID\" = ?"),
              {client, ref, false, primaryClientGUID});
    CopyContactEntries(unit, primaryClientGUID, client);
    return client;
}

// One INSERT ... SELECT copies the rows, so a client without entries adds none. It appends without
// looking at what the target already has: a second call for the same pair doubles the entries.
void CopyContactEntries(db::Unit& unit, const QString& fromClientGUID, const QString& toClientGUID)
{
    sql::exec(unit.db(),
              QStringLiteral("INSERT INTO Telephones (ClientGUID, DeviceType, \"Address\", Detail, PrefTime) "
                             "SELECT ?, DeviceType, \"Address\", Detail, PrefTime FROM Telephones "
                             "WHERE ClientGUID = ? ORDER BY DeviceType"),
              {toClientGUID, fromClientGUID});
}

void ContactEntryClicked(QWidget* owner, TDataSet& entries, Qt::MouseButton button, const QString& origAbsRef)
{
    // The fields below are read from the current row, so the list must be open and hold at least
    // one.
    if (!entries.Active() || entries.IsEmpty() || !HWDataModule)
        return;
    const int kind = entries.FieldByName(QStringLiteral("DeviceType")).AsInteger();
    // Handles a left click on an e-mail entry while no ComposeEmail is set. A right click, another
    // kind of entry or a set composer goes on to ProcessTelClick.
    if (button == Qt::LeftButton && kind == dtEmail && !TelClickLetters().ComposeEmail) {
        const QString address = entries.FieldByName(QStringLiteral("Address")).AsString().trimmed();
        // An entry without an @ ends the click here; it does not fall through to ProcessTelClick.
        if (!address.contains(QLatin1Char('@')))
            return;
        if (!ModuleRegistry::instance().has<TMailRequest>()) {
            OpenMailTo(address);
            return;
        }
        TMailRequest request{.owner = owner, .mailTo = address};
        // The letter is cut off to leave the property's GUID: "V{12}" gives "{12}". For other
        // letters, or an empty reference, houseGUID keeps its default.
        if (origAbsRef.startsWith(QLatin1Char('V')))
            request.houseGUID = origAbsRef.mid(1);
        OpenModal(owner, request);
        return;
    }
    // Field positions are passed rather than values, so ProcessTelClick works on the dataset and
    // needs the right row to be current already.
    HWDataModule->ProcessTelClick(owner, entries, entries.FieldIndex(QStringLiteral("DeviceType")),
                                  entries.FieldIndex(QStringLiteral("Address")),
                                  entries.FieldIndex(QStringLiteral("ClientGUID")), origAbsRef, button);
}

namespace {

// Takes the presses on the kind pictures of a contact grid: the row is focused
// first, so the click acts on the row under the mouse.
class ContactClickFilter : public QObject {
public:
    // The grid is the filter's QObject parent, so the filter is destroyed with it and m_grid stays
    // valid. The owner is a plain pointer and must live as long as the grid takes clicks.
    ContactClickFilter(TGrid* grid, QWidget* owner, std::function<TDataSet*()> rows,
                       std::function<QString()> origAbsRef)
        : QObject(grid), m_grid(grid), m_owner(owner), m_rows(std::move(rows)), m_ref(std::move(origAbsRef))
    {
    }

protected:
    // Acts when the button is released and lets every other event through untouched.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonRelease)
            return QObject::eventFilter(watched, event);
        const auto* press = static_cast<QMouseEvent*>(event);
        // The filter sits on the viewport, so the event's position is already in the coordinates
        // indexAt expects.
        const QModelIndex index = m_grid->View()->indexAt(press->position().toPoint());
        const Qt::MouseButton button = press->button();
        // Column 0 is the kind picture, which ContactNumberColumns puts first; a new column before
        // it would move the clicks to the wrong cell.
        if (!index.isValid() || index.column() != 0 || (button != Qt::LeftButton && button != Qt::RightButton))
            return QObject::eventFilter(watched, event);
        // Has to come before ContactEntryClicked, which reads the dataset's current row.
        m_grid->FocusRow(index.row());
        if (TDataSet* rows = m_rows ? m_rows() : nullptr)
            ContactEntryClicked(m_owner, *rows, button, m_ref ? m_ref() : QString());
        // A right click is consumed here; a left one still reaches the view for its normal
        // handling.
        return button == Qt::RightButton;
    }

private:
    TGrid* m_grid;
    QWidget* m_owner;
    // Asked at each click, so the grid may be given another dataset later without connecting
    // again.
    std::function<TDataSet*()> m_rows;
    std::function<QString()> m_ref;
};

} // namespace

// Needs HWDataModule to exist already, as both picture columns take their pick lists from it.
QList<TGridColumn> ContactNumberColumns(bool withWhom)
{
    QList<TGridColumn> columns;
    TGridColumn kind = TGridColumn::Field(QStringLiteral("Kind"), QStringLiteral("DeviceType"));
    kind.Values = GridValueList(HWDataModule->PickList(QStringLiteral("TelephoneCombo")));
    kind.PicturesOnly = true;
    kind.Width = 28;
    kind.Sortable = false;
    columns << kind;
    // The extra column goes second, which leaves the kind picture at column 0 for the click
    // filter.
    if (withWhom) {
        TGridColumn whom = TGridColumn::Field(QStringLiteral("Whom"), QStringLiteral("Whom"), QStringLiteral("Whom"));
        whom.Width = 70;
        columns << whom;
    }
    TGridColumn number = TGridColumn::Field(QStringLiteral("Address"), QStringLiteral("Address"),
                                            QStringLiteral("Number\\Email"));
    number.Width = 200;
    columns << number;
    columns << TGridColumn::Field(QStringLiteral("Detail"), QStringLiteral("Detail"), QStringLiteral("Detail"));
    TGridColumn time = TGridColumn::Field(QStringLiteral("PrefTime"), QStringLiteral("PrefTime"));
    time.Values = GridValueList(HWDataModule->PickList(QStringLiteral("PrefTimeImageCombo")));
    time.PicturesOnly = true;
    time.Width = 28;
    columns << time;
    return columns;
}

void ConnectContactClicks(TGrid* grid, QWidget* owner, std::function<TDataSet*()> rows,
                          std::function<QString()> origAbsRef)
{
    // An item view receives its mouse events on the viewport, so a filter on the view itself would
    // miss them. The grid owns the filter, and nothing here needs to delete it.
    grid->View()->viewport()->installEventFilter(
        new ContactClickFilter(grid, owner, std::move(rows), std::move(origAbsRef)));
}

// The parent also serves as the owner of windows a click opens. No origAbsRef is given, so clicks
// pass an empty record reference.
TGrid* NewContactEntriesGrid(QWidget* parent, std::function<TDataSet*()> entries)
{
    auto* grid = new TGrid(parent);
    grid->SetColumns(ContactNumberColumns(false));
    grid->SetReadOnly(true);
    grid->SetSwallowInsertDelete(true);
    ConnectContactClicks(grid, parent, std::move(entries));
    return grid;
}

TGrid* NewContactNumbersGrid(QWidget* parent, QWidget* owner, const QString& name, bool withWhom, int primaryAppVend,
                             std::function<bool()> hasDefaultEmail, std::function<QString()> origAbsRef)
{
    auto* grid = new TGrid(parent);
    grid->setObjectName(name);
    grid->SetColumns(ContactNumberColumns(withWhom));
    grid->SetReadOnly(true);
    grid->SetShowHeaders(true);
    grid->SetSwallowInsertDelete(true);
    grid->SetIncrementalSearch(true);
    grid->SetSearchFollowsFocus(true);
    grid->SetNoRowsText(QStringLiteral("<No Contact Details>"));
    // With 0 no style handler is set, and hasDefaultEmail is then not used.
    if (primaryAppVend > 0) {
        grid->OnCellStyle = [primaryAppVend, hasDefaultEmail](const TGridRow& r, const TGridColumn&,
                                                              TGridCellStyle& style) {
            // The arguments are evaluated before the call, so hasDefaultEmail() runs for each cell
            // styled, not just for e-mail rows. It must hold a function and should be quick, for
            // instance by returning a stored answer.
            if (UsesPrimaryEmailStyle(r.Value(QStringLiteral("DeviceType")).toInt(),
                                      r.Value(QStringLiteral("AppVend")).toInt(), primaryAppVend,
                                      r.Value(QStringLiteral("Default")).toBool(), hasDefaultEmail())) {
                style.Bold = true;
                style.Text = QColor(0, 0, 160);
            }
        };
    }
    // The dataset is fetched from the grid at the time of the click. Capturing the bare pointer
    // works because the filter holding this lambda is the grid's child.
    ConnectContactClicks(grid, owner, [grid] { return grid->DataSet(); }, std::move(origAbsRef));
    return grid;
}

bool OpenPartyNumbers(TQuery& list, const QString& vendorClientGUID, const QString& applicantClientGUID)
{
    // Closed before the checks, so that an early return does not leave the previous parties'
    // numbers showing.
    list.Close();
    if (vendorClientGUID.isEmpty() || applicantClientGUID.isEmpty())
        return false;
    // A list that cannot be read stays closed; its window is still usable.
    try {
        const SqlFragment q = BuildContactNumbersSQL(vendorClientGUID, applicantClientGUID, {}, false);
        // A few rows: read at once rather than through a cursor's own session.
        list.SetWholeResult(true);
        list.SetSQL(q.text);
        list.SetParams(q.params);
        list.Open();
    } catch (const std::exception&) {
        // Makes sure a failed attempt leaves the list inactive, so the result below is false.
        list.Close();
    }
    return list.Active();
}

// Unlike OpenPartyNumbers, this does not catch a failure to read: the exception reaches the
// caller. Null means no client was given; a client without entries gives an open, empty query.
std::unique_ptr<TQuery> OpenContactEntries(QSqlDatabase& db, const QString& clientGUID)
{
    if (clientGUID.isEmpty())
        return nullptr;
    const SqlFragment q = BuildContactNumbersSQL({}, {}, clientGUID, false);
    auto entries = std::make_unique<TQuery>(db, q.text);
    entries->SetParams(q.params);
    entries->Open();
    return entries;
}

// Example with primaryAppVend 1 and e-mail rows: a row with appVend 3 is refused at once. A row
// with appVend 1 that is not the default is styled while hasDefaultEmail is false, but not once it
// is true; then isDefault decides.
bool UsesPrimaryEmailStyle(int deviceType, int appVend, int primaryAppVend, bool isDefault, bool hasDefaultEmail)
{
    if (deviceType != dtEmail || appVend != primaryAppVend)
        return false;
    return !hasDefaultEmail || isDefault;
}

bool ClientHasDefaultEmail(QSqlDatabase& db, const QString& clientGUID)
{
    if (clientGUID.isEmpty())
        return false;
    return sql::scalar(db,
                       QStringLiteral("SELECT COUNT(*) FROM Telephones WHERE ClientGUID = ? AND DeviceType = ? "
                                      "AND \"Default\" = ?"),
                       {clientGUID, int(dtEmail), true})
               .toInt() > 0;
}

} // namespace hlm
