/*
 * Holds one client for editing: its row, its contact entries and its identity documents, each in
 * its own data set, together with the checks a save depends on. OpenExisting or OpenNew comes
 * first and loads the client row, then the details by its GUID. Save posts pending details, then
 * stores the client row and any professional link in one unit; it does not call Validate, so the
 * caller must. Contact entries can reach the database before a new client's row does, which is why
 * CancelNew deletes them.
 */
#include "ClientRecord.h"

#include "Clock.h"
#include "DataModule.h"
#include "ContactEntries.h"
#include "Professionals.h"
#include "Guid.h"
#include "HWText.h"
#include "Sql.h"
#include "TableNames.h"
#include "Unit.h"

namespace hlm {

namespace {

namespace C = tbl::Clients;
namespace T = tbl::Telephones;

bool blank(const QString& s)
{
    return TrimClientText(s).isEmpty();
}

bool noNumber(const QVariant& v)
{
    // Null and 0 both count as "not chosen".
    return v.isNull() || v.toInt() == 0;
}

} // namespace

// --- contact entries ------------------------------------------------------------------

TClientProblem CheckContactEntries(const QList<TContactEntry>& entries, bool validatePrefTime)
{
    // Only the first entry's address is tested here; a later entry with an empty address passes.
    if (entries.isEmpty() || entries.first().Address.isEmpty())
        return {QStringLiteral("At least one contact number must be given"), TClientEditor::Contacts, 0};
    QList<int> preferredKinds;
    for (int i = 0; i < entries.size(); ++i) {
        const TContactEntry& e = entries.at(i);
        if (noNumber(e.DeviceType))
            return {QStringLiteral("The communications device type is mandatory!"), TClientEditor::Contacts, i};
        const int kind = e.DeviceType.toInt();
        // A preferred time is asked for phones and mobiles only, never for the other device types.
        if (validatePrefTime && (kind == dtPhone || kind == dtMobile) && noNumber(e.PrefTime))
            return {QStringLiteral("The communications preferred time is mandatory!"), TClientEditor::Contacts, i};
        // One preferred entry per kind over the whole list, wherever the entries stand.
        if (e.Default) {
            // One preferred phone plus one preferred email is fine. If entries 0 and 2 are both
            // preferred phones, the problem is reported at 2, the later one.
            if (preferredKinds.contains(kind))
                return {QStringLiteral("Only one default number or email can be specified per device type"),
                        TClientEditor::Contacts, i};
            preferredKinds << kind;
        }
    }
    return {};
}

TEntryCheck CheckContactEntry(int deviceType, const QString& address)
{
    TEntryCheck check;
    check.Address = address.trimmed();
    // Only an email entry is checked for a valid address. For the other types an "@" is merely
    // flagged, as a hint that the wrong type may have been chosen.
    if (deviceType == dtEmail)
        check.InvalidEmail = !IsValidEmailAddress(check.Address);
    else
        check.LooksLikeEmail = check.Address.contains(QLatin1Char('@'));
    return check;
}

QString InvalidEmailMessage(const QString& address)
{
    return QStringLiteral("Error - email address '%1' is not a valid email address").arg(address);
}

QString ProfessionalTable(int category)
{
    // An empty name means the category has no link table; professionalLink and Save then do
    // nothing for it.
    switch (category) {
    case ccEstateAgent:
        return tbl::EstateAgents::table.name();
    case ccSolicitor:
        return tbl::Solicitors::table.name();
    case ccSurveyor:
        return tbl::Surveyors::table.name();
    default:
        return {};
    }
}

namespace {
// One column of a professional's link row found by another.
QString professionalLink(QSqlDatabase& db, int category, const char* wanted, const char* by, const QString& value)
{
    // Column and table names are put into the SQL text, so they must come from constants in the
    // code; only the value is bound.
    const QString table = ProfessionalTable(category);
    if (table.isEmpty() || value.isEmpty())
        return {};
    return sql::scalar(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? LIMIT 1")
                               .arg(QLatin1String(wanted), sql::ident(table), QLatin1String(by)),
                       {value})
        .toString();
}
} // namespace

QString ProfessionalOfClient(QSqlDatabase& db, int category, const QString& clientGUID)
{
    // From client to link row; ProfessionalClient goes the other way by swapping the two columns.
    return professionalLink(db, category, "\"GUID\"", "ClientGUID", clientGUID);
}

QString ProfessionalClient(QSqlDatabase& db, int category, const QString& linkGUID)
{
    return professionalLink(db, category, "ClientGUID", "\"GUID\"", linkGUID);
}

// --- the record -----------------------------------------------------------------------

TClientRecord::TClientRecord(QSqlDatabase& db, const TClientRecordSettings& settings)
    : m_db(db)
    , m_settings(settings)
    , m_client(std::make_unique<TQuery>(m_db, QStringLiteral("SELECT * FROM Clients WHERE \"GUID\" = ?")))
    , m_telephones(std::make_unique<TQuery>(
          m_db, QStringLiteral("SELECT * FROM Telephones WHERE ClientGUID = ? ORDER BY DeviceType")))
    , m_ids(std::make_unique<TQuery>(m_db, QStringLiteral("SELECT * FROM ClientsIDs WHERE ClientGUID = ?")))
{
    m_client->SetName(QStringLiteral("qClient"));
    m_client->SetUpdateTable(C::table.name());
    m_client->BeforePost = [this](TDataSet& ds) {
        // Runs before each post of the client row, so the derived columns follow the values about
        // to be stored. The stamp comes from the settings, while AmendDateTime is read from the
        // server clock at this moment.
        ApplyClientDerivedColumns(ds, m_settings.Stamp);
        ds.FieldByName(C::AmendDateTime.name()).SetAsDateTime(ServerNow());
    };
    m_telephones->SetName(QStringLiteral("qTelephones"));
    m_telephones->SetUpdateTable(T::table.name());
    m_telephones->OnNewRecord = [this](TDataSet& ds) {
        // The GUID is read when the entry is added, not when the handler is set, so new entries
        // belong to the right client even after SwitchTo.
        ds.FieldByName(T::ClientGUID.name()).SetAsString(ClientGUID());
        ds.FieldByName(T::Default.name()).SetAsBoolean(false);
        ds.FieldByName(T::PrefTime.name()).SetAsInteger(0);
    };
    m_ids->SetName(QStringLiteral("qIDs"));
    m_ids->SetUpdateTable(tbl::ClientsIDs::table.name());
    m_ids->OnNewRecord = [this](TDataSet& ds) {
        ds.FieldByName(tbl::ClientsIDs::ClientGUID.name()).SetAsString(ClientGUID());
    };
}

TClientRecord::~TClientRecord() = default;

bool TClientRecord::PostDataSet(TDataSet& ds)
{
    // The result of OptimisticPost is passed on, and Save stops on false. Without a data module
    // the row is posted directly and a failure can only show as an exception.
    if (HWDataModule)
        return HWDataModule->OptimisticPost(ds);
    if (ds.State() == dsEdit || ds.State() == dsInsert)
        ds.Post();
    return true;
}

bool TClientRecord::OpenExisting(const QString& clientGUID)
{
    m_inserting = false;
    m_client->Close();
    m_client->SetParams({clientGUID});
    m_client->Open();
    // Must follow the opening of the client row, since the details take their GUID from it.
    openDetails();
    return !m_client->IsEmpty();
}

QString TClientRecord::OpenNew(const QString& clientRef)
{
    m_inserting = true;
    const QString guid = NewGuid();
    m_client->Close();
    // No stored row has this new GUID: the query opens empty, just to supply the columns for the
    // appended row.
    m_client->SetParams({guid});
    m_client->Open();
    m_client->Append();
    const auto set = [this](const tbl::Name& column, const QVariant& value) {
        m_client->FieldByName(column.name()).SetValue(value);
    };
    set(C::GUID, guid);
    set(C::ClientRef, clientRef);
    set(C::Category, m_settings.Category);
    // DPA stays null where consent must be asked, so that Validate can tell "not answered" from
    // "no". In all other cases it starts as false.
    const bool askConsent = m_settings.Category == ccClient && m_settings.GdprRequired;
    set(C::DPA, askConsent ? QVariant() : QVariant(false));
    set(C::ReviewFreq, m_settings.ReviewFreq);
    set(C::NextReviewDate, m_settings.Stamp.ServerDate.addDays(m_settings.ReviewFreq));
    set(C::SourceInt, 0);
    set(C::Important, false);
    set(C::SolicitorReferred, false);
    set(C::ICOData, false);
    set(C::SendAutoEmails, true);
    // Comes after the GUID has been set in the new row, because openDetails reads it from there.
    openDetails();
    return guid;
}

bool TClientRecord::SwitchTo(const QString& clientGUID)
{
    // Unposted changes to the present client and its details are dropped. If the other client is
    // not found the result is false and no row is in edit.
    m_telephones->Cancel();
    m_ids->Cancel();
    m_client->Cancel();
    if (!OpenExisting(clientGUID))
        return false;
    m_client->Edit();
    return true;
}

QString TClientRecord::ClientGUID() const
{
    return m_client->Active() ? m_client->FieldByName(C::GUID.name()).AsString() : QString();
}

QString TClientRecord::Text(const QString& column) const
{
    return m_client->FieldByName(column).AsString();
}

void TClientRecord::openDetails()
{
    // An empty GUID, as when no client row is open, is bound like any other.
    const QString guid = ClientGUID();
    m_telephones->Close();
    m_telephones->SetParams({guid});
    m_telephones->Open();
    m_ids->Close();
    m_ids->SetParams({guid});
    m_ids->Open();
}

void TClientRecord::ReloadTelephones()
{
    // An entry not yet posted is lost here; the rest is read again for the current client.
    m_telephones->Cancel();
    m_telephones->Close();
    m_telephones->SetParams({ClientGUID()});
    m_telephones->Open();
}

QList<TContactEntry> TClientRecord::ContactEntries()
{
    QList<TContactEntry> list;
    TDataSet& t = *m_telephones;
    const int at = t.RecNo();
    const int rows = t.LoadedRowCount();
    // Rows are read by index, so the data set's current row does not move while the user is in the
    // list.
    for (int r = 0; r < rows; ++r) {
        TContactEntry e;
        e.DeviceType = t.VariantAt(r, t.FieldIndex(T::DeviceType.name()));
        e.Address = t.VariantAt(r, t.FieldIndex(T::Address.name())).toString();
        e.Default = t.VariantAt(r, t.FieldIndex(T::Default.name())).toBool();
        e.PrefTime = t.VariantAt(r, t.FieldIndex(T::PrefTime.name()));
        list << e;
    }
    Q_UNUSED(at);
    return list;
}

void TClientRecord::EnsureEditing()
{
    // Only a browsing row is switched to edit. A new row stays in insert, the state Save uses to
    // tell the two apart.
    if (m_client->State() == dsBrowse)
        m_client->Edit();
}

bool TClientRecord::Editing() const
{
    return m_client->State() == dsEdit || m_client->State() == dsInsert;
}

bool TClientRecord::NeedsCompleting()
{
    const TDataSet& c = *m_client;
    const auto text = [&c](const tbl::Name& n) { return c.FieldByName(n.name()).AsString(); };
    const int category = c.FieldByName(C::Category.name()).AsInteger();
    // A missing date counts here whatever DPA says, while Validate asks for it only when DPA is
    // true.
    if (category == ccClient && m_settings.GdprRequired &&
        (c.FieldByName(C::DPA.name()).IsNull() || c.FieldByName(C::DPADate.name()).IsNull()))
        return true;
    // A company name stands in for a personal one. Without it a title, a surname and either
    // initials or first names are needed: "Mr", "Smith" and "John" suffice with the initials
    // blank.
    if (!IsFirmCategory(category) && blank(text(C::Company)) &&
        (blank(text(C::Salutation)) || blank(text(C::Surname)) ||
         (blank(text(C::Initials)) && blank(text(C::FirstNames)))))
        return true;
    if (c.FieldByName(C::UserCategory.name()).AsInteger() == 0)
        return true;
    if (m_settings.ForceSource && c.FieldByName(C::SourceInt.name()).AsInteger() == 0)
        return true;
    const QList<TContactEntry> entries = ContactEntries();
    if (entries.isEmpty() || entries.first().Address.isEmpty())
        return true;
    if (m_settings.ValidatePrefTime) {
        // Applies the device type and preferred time rules of CheckContactEntries, but not the one
        // about a single preferred entry per kind.
        for (const TContactEntry& e : entries) {
            const int kind = e.DeviceType.toInt();
            if (noNumber(e.DeviceType) || ((kind == dtPhone || kind == dtMobile) && noNumber(e.PrefTime)))
                return true;
        }
    }
    return false;
}

TClientProblem TClientRecord::Validate()
{
    const TDataSet& c = *m_client;
    const auto text = [&c](const tbl::Name& n) { return c.FieldByName(n.name()).AsString(); };
    const int category = c.FieldByName(C::Category.name()).AsInteger();
    const bool firm = IsFirmCategory(category);
    if (!firm && blank(text(C::Company)) &&
        (blank(text(C::Salutation)) || blank(text(C::Surname)) ||
         (blank(text(C::Initials)) && blank(text(C::FirstNames))))) {
        // Points at the first gap in the order surname, title, initials. With both surname and
        // title blank, the surname editor is named.
        const TClientEditor editor = blank(text(C::Surname))      ? TClientEditor::Surname
                                     : blank(text(C::Salutation)) ? TClientEditor::Title
                                                                  : TClientEditor::Initials;
        return {QStringLiteral("Surname, Title or Initials/First Name cannot be blank"), editor};
    }
    if (firm && blank(text(C::Company)))
        return {QStringLiteral("Company cannot be blank"), TClientEditor::Company};
    if (blank(text(C::Address)))
        return {QStringLiteral("Address cannot be blank"), TClientEditor::Address};
    // For a chain's client the name or company and the address are enough; consent, category,
    // source and contact entries are not checked.
    if (m_settings.FromChain)
        return {};
    const bool consent = category == ccClient && m_settings.GdprRequired;
    if (consent && c.FieldByName(C::DPA.name()).IsNull())
        return {QStringLiteral("GDPR -'Signed' must be set"), TClientEditor::Signed};
    if (c.FieldByName(C::UserCategory.name()).AsInteger() == 0)
        return {QStringLiteral("A Category must be selected"), TClientEditor::UserCategory};
    if (m_settings.ForceSource && c.FieldByName(C::SourceInt.name()).AsInteger() == 0)
        return {QStringLiteral("Response Monitoring - Cannot be set to 'Unknown'"), TClientEditor::Source};
    const TClientProblem entries = CheckContactEntries(ContactEntries(), m_settings.ValidatePrefTime);
    if (!entries.isNull())
        return entries;
    // DPA is known not to be null by now, so false is a real answer and needs no date. This check
    // comes last, after the contact entries.
    if (consent && c.FieldByName(C::DPADate.name()).IsNull() && c.FieldByName(C::DPA.name()).AsBoolean())
        return {QStringLiteral("GDPR - 'Date' must be set"), TClientEditor::DateSigned};
    return {};
}

void TClientRecord::snapshot()
{
    // Taken before the post, so that restoreAfterFailedSave can put the user's values back.
    // Calculated fields are left out, as they are not stored values.
    m_saved.clear();
    for (int i = 0; i < m_client->FieldCount(); ++i) {
        const TField& f = m_client->Fields(i);
        if (!f.Calculated())
            m_saved << qMakePair(f.FieldName(), f.AsVariant());
    }
}

void TClientRecord::restoreAfterFailedSave(bool wasInsert)
{
    if (Editing())
        return; // the post itself failed: the row is still being edited
    // Here the post succeeded but a later step, such as the link row, failed. The data set no
    // longer matches the database, so a new client is appended afresh and an existing one is read
    // again before editing.
    if (wasInsert) {
        m_client->Close();
        m_client->Open();
        m_client->Append();
    } else {
        m_client->Refresh();
        m_client->Edit();
    }
    for (const auto& [name, value] : m_saved) {
        // RecRv keeps the value of the row just opened instead of the one from before the failed
        // save. Equal values are skipped, so only real differences are set again.
        if (name.compare(C::RecRv.name(), Qt::CaseInsensitive) != 0 &&
            m_client->FieldByName(name).AsVariant() != value)
            m_client->FieldByName(name).SetValue(value);
    }
}

bool TClientRecord::Save()
{
    m_linkGUID.clear();
    // Pending details are posted before the unit begins, so they stay stored even if saving the
    // client then fails.
    if (!PostDataSet(*m_telephones) || !PostDataSet(*m_ids))
        return false;
    // Read before the post, which ends the insert state.
    const bool wasInsert = m_client->State() == dsInsert;
    snapshot();
    try {
        // The client row and its professional link are committed together, so a failure of the
        // link does not leave the client saved without it.
        db::Unit unit(m_db);
        if (!PostDataSet(*m_client))
            return false;
        const QString table = ProfessionalTable(m_settings.Category);
        // A solicitor opened with CreateRecord gets a link row; a landlord does not, because
        // ProfessionalTable has no table for that category.
        if (m_settings.CreateRecord && !table.isEmpty())
            m_linkGUID = EnsureProfessionalLink(unit, m_settings.Category, ClientGUID());
        unit.commit();
    } catch (...) {
        // No link GUID may remain from a save that did not complete. The exception goes on to the
        // caller once the row can be edited again.
        m_linkGUID.clear();
        restoreAfterFailedSave(wasInsert);
        throw;
    }
    // Reached only after the commit; from here on CancelNew no longer deletes this client's
    // contact entries.
    m_inserting = false;
    return true;
}

void TClientRecord::CancelNew()
{
    m_telephones->Cancel();
    m_ids->Cancel();
    // For an existing client only the unposted detail changes are dropped; entries already posted
    // stay.
    if (m_inserting) {
        const QString guid = ClientGUID();
        db::Unit unit(m_db);
        // These entries were stored under the new GUID while the client row itself was not, so
        // they would be left without a client.
        sql::exec(unit.db(), QStringLiteral("DELETE FROM Telephones WHERE ClientGUID = ?"), {guid});
        unit.commit();
        // The lists show what is stored now: nothing shown is left to be taken
        // for kept by a save that follows.
        openDetails();
    }
}

void TClientRecord::CloneFrom(const QString& sourceGUID)
{
    const QSqlRecord from = sql::firstRow(m_db, QStringLiteral("SELECT * FROM Clients WHERE \"GUID\" = ?"), {sourceGUID});
    // An unknown source changes nothing: this returns before the row is put into edit and before
    // any entries are copied.
    if (from.isEmpty())
        return;
    EnsureEditing();
    for (const tbl::Name& column :
         {C::SolicitorGUID, C::EstateAgentGUID, C::Company, C::UserCategory, C::SourceInt, C::Address,
          C::Address_HouseNo, C::Address_Street, C::Address_Line1, C::Address_Line2, C::Address_Town,
          C::Address_County, C::Address_PostCode, C::Address_Country, C::Longtitude, C::Latitude, C::Important}) {
        // The columns listed are the shared ones: firm, address, source and linked professionals.
        // Names, consent and the client's own GUID are not among them. The values stay in the
        // edited row until Save.
        m_client->FieldByName(column.name()).SetValue(from.value(column.name()));
    }
    m_client->FieldByName(C::ICOData.name()).SetAsBoolean(false);
    db::Unit unit(m_db);
    // Unlike the columns above, the entries go straight to the database under this client's GUID.
    // If a new client is then abandoned, CancelNew removes them.
    CopyContactEntries(unit, sourceGUID, ClientGUID());
    unit.commit();
    // The copies bypassed the data set, so it has to be read again to show them.
    ReloadTelephones();
}

} // namespace hlm
