/*
 * Deletes records and clears links to them, joins a property and an applicant in a chain, and
 * gives the record windows helpers for copying and searching dataset rows. Keyed deletes meet in
 * the overload that takes a unit: it checks names against the catalogue, works through the keys in
 * chunks and, for two tables, passes on the client keys it read so that clients left unused can go
 * as well. The overloads without a unit wrap that work in one of their own, while
 * RunPermanentDelete supplies one shared unit for a whole series of steps. The dataset helpers
 * work on the dataset they are given, and an entry found there becomes its current record.
 */
#include "shell/data/RecordUtils.h"

#include "schema/Catalogue.h"
#include "shell/data/GuidParam.h"
#include "shell/data/Settings.h"
#include "platform/db/DbError.h"
#include "platform/db/MemTable.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/db/TDBWithSession.h"
#include "TableNames.h"

#include <QProgressBar>
#include <QSqlQuery>
#include <algorithm>

namespace hlm {

namespace {

// Values bound per statement: well below both engines' limits on parameters.
constexpr int kChunk = 500;

// The tables whose rows make a client still needed, by their ClientGUID.
const tbl::Name kClientUsers[] = {tbl::Prospects::table,  tbl::AddProspects::table, tbl::Vendors::table,
                                  tbl::AddVendors::table, tbl::Landlord::table,     tbl::Solicitors::table,
                                  tbl::EstateAgents::table, tbl::Surveyors::table,  tbl::Chain::table,
                                  tbl::CustomerLetters::table};

// The last slice is shorter than the rest: 1,200 keys come out as 500, 500 and 200. Callers size
// the placeholder list from the returned list, so placeholders and bound values always agree in
// number.
QVariantList chunkOf(const QStringList& list, qsizetype from)
{
    QVariantList out;
    for (qsizetype i = from; i < list.size() && i < from + kChunk; ++i)
        out << list.at(i);
    return out;
}

// Clients among candidates that no record refers to any more, and that are plain
// clients (a professional's client row stands on its own), are deleted with their
// contact entries and identity documents.
void removeUnusedClients(QSqlDatabase& db, const QStringList& candidates)
{
    // A null category counts as 0, a plain client. Each table name below is filled into its own
    // fragment before that is appended, so the %1 here is still free for the key list of each
    // chunk.
    QString unused = QStringLiteral("SELECT \"GUID\" FROM Clients C WHERE %1 AND COALESCE(C.Category, 0) = 0");
    for (const tbl::Name table : kClientUsers)
        unused += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM %1 X WHERE X.ClientGUID = C.\"GUID\")").arg(table);
    QStringList gone;
    for (qsizetype i = 0; i < candidates.size(); i += kChunk) {
        const QVariantList values = chunkOf(candidates, i);
        QSqlQuery q = sql::exec(db, unused.arg(sql::inList(QStringLiteral("C.\"GUID\""), int(values.size()))), values);
        while (q.next())
            gone << q.value(0).toString();
    }
    for (qsizetype i = 0; i < gone.size(); i += kChunk) {
        const QVariantList values = chunkOf(gone, i);
        const int n = int(values.size());
        // The client's own row goes last, after the rows that carry its key.
        for (const auto& [table, key] : {std::pair{tbl::Telephones::table, tbl::Telephones::ClientGUID},
                                         std::pair{tbl::ClientsIDs::table, tbl::ClientsIDs::ClientGUID},
                                         std::pair{tbl::Clients::table, tbl::Clients::GUID}})
            sql::exec(db, QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, sql::inList(key, n)), values);
    }
}

// A missing row, a null and a blank value all come back as an empty text, so the caller needs a
// single test.
QString clientOf(QSqlDatabase& db, const QString& sql, const QVariant& key)
{
    return sql::scalar(db, sql, {key}).toString().trimmed();
}

} // namespace

bool IsArchivedRecord(bool applicant, const QString& guid, bool* notFound)
{
    const QString key = NormaliseGuid(guid);
    QVariant archived;
    if (!key.isEmpty()) {
        TDBWithSession s;
        archived = sql::scalar(s.db(),
                               applicant ? QStringLiteral("SELECT Archived FROM Prospects WHERE \"GUID\" = ?")
                                         : QStringLiteral("SELECT Archived FROM Houses WHERE \"GUID\" = ?"),
                               {key});
    }
    // Only an invalid value means that no row was read. A row whose Archived is null counts as
    // found and reads as not archived.
    if (notFound)
        *notFound = !archived.isValid();
    return archived.toBool();
}

int DeleteRecordsByGUID(const QString& table, const QString& keyColumn, const QStringList& guids,
                        QProgressBar* progress)
{
    return db::InOwnUnit(
        [&](db::Unit& unit) { return DeleteRecordsByGUID(unit, table, keyColumn, guids, progress); });
}

int DeleteRecordsByGUID(const QString& table, const QString& keyColumn, const QString& guid, QProgressBar* progress)
{
    return DeleteRecordsByGUID(table, keyColumn, QStringList{guid}, progress);
}

int DeleteRecordsByGUID(db::Unit& unit, const QString& table, const QString& keyColumn, const QStringList& guids,
                        QProgressBar* progress)
{
    QSqlDatabase& db = unit.db();
    // Names cannot be bound as parameters, so the statements below are built from the catalogue's
    // own entries and not from the caller's text.
    const TableDef* def = Catalogue::builtIn().find(table);
    const ColumnDef* key = def ? def->column(keyColumn) : nullptr;
    if (!key)
        throw DbError(QStringLiteral("There is no column %1 in a table %2.").arg(keyColumn.left(60), table.left(60)));
    // Null keys are skipped and repeated ones bound once, compared in the form GuidParam gives
    // them. With no key left no statement runs and the result is 0, though the bar still moves on.
    QStringList keys;
    for (const QString& g : guids) {
        const QVariant v = GuidParam(g);
        if (!v.isNull() && !keys.contains(v.toString()))
            keys << v.toString();
    }

    const bool ownsClients = def->name.compare(QLatin1String("Prospects"), Qt::CaseInsensitive) == 0
        || def->name.compare(QLatin1String("Vendors"), Qt::CaseInsensitive) == 0;
    QStringList clients;
    int deleted = 0;
    for (qsizetype i = 0; i < keys.size(); i += kChunk) {
        const QVariantList values = chunkOf(keys, i);
        const QString where = sql::inList(key->sqlName(), int(values.size()));
        // The client keys have to be read before the delete, because the rows that hold them are
        // gone afterwards.
        if (ownsClients) {
            QSqlQuery q = sql::exec(
                db, QStringLiteral("SELECT DISTINCT ClientGUID FROM %1 WHERE %2").arg(def->sqlName(), where), values);
            while (q.next())
                if (!q.value(0).isNull())
                    clients << q.value(0).toString();
        }
        deleted += sql::execAffected(db, QStringLiteral("DELETE FROM %1 WHERE %2").arg(def->sqlName(), where), values);
    }
    // This waits until all chunks are deleted. A row still in the table would count as a use of
    // its client, and the client would be kept.
    if (!clients.isEmpty()) {
        // DISTINCT works within one chunk only, so a client shared by rows of two chunks is listed
        // twice until here.
        clients.removeDuplicates();
        removeUnusedClients(db, clients);
    }

    // With a range starting at 0, a bar that reads -1 goes to 1 on its first step; adding one to
    // the raw value would only bring it to 0.
    if (progress) {
        // A bar not yet moved reads below its minimum.
        progress->setValue(std::max(progress->value(), progress->minimum()) + 1);
        // The delete keeps the event loop waiting, so the bar is drawn at once instead of at the
        // next paint event.
        if (progress->isVisible())
            progress->repaint();
    }
    return deleted;
}

int RunDeleteStep(db::Unit& unit, const TDeleteStep& step, const QString& guid, QProgressBar* progress)
{
    // The key is checked before any statement runs. An equality test with null selects no row, so
    // the step would seem to succeed without deleting anything.
    const QVariant key = GuidParam(guid);
    if (key.isNull())
        throw DbError(QStringLiteral("The record's key is not a GUID."));
    // A filled key takes precedence: condition and clear are then ignored. The called function
    // moves the bar itself, so returning here counts the step once.
    if (!step.key.isEmpty())
        return DeleteRecordsByGUID(unit, step.table, step.key, QStringList{key.toString()}, progress);
    const TableDef* def = Catalogue::builtIn().find(step.table);
    if (!def || (!step.clear.isEmpty() && !def->column(step.clear)))
        throw DbError(QStringLiteral("There is no table %1 to delete from.").arg(step.table.left(60)));
    // The same key is repeated for each '?', so a condition with two of them gets two values. The
    // count looks at characters alone, so a condition may use '?' for placeholders only.
    const QVariantList values(step.condition.count(QLatin1Char('?')), key);
    int deleted = 0;
    // Rows that only lose their link stay in the table, so this path returns 0 however many it
    // changed.
    if (!step.clear.isEmpty()) {
        sql::execAffected(unit.db(),
                          QStringLiteral("UPDATE %1 SET %2 = NULL WHERE %3")
                              .arg(def->sqlName(), def->column(step.clear)->sqlName(), step.condition),
                          values);
    } else {
        // Table and condition are filled in by one arg call, so a % sign inside the condition is
        // not mistaken for a place to fill.
        deleted = sql::execAffected(unit.db(),
                                    QStringLiteral("DELETE FROM %1 WHERE %2").arg(def->sqlName(), step.condition), values);
    }
    if (progress)
        progress->setValue(std::max(progress->value(), progress->minimum()) + 1);
    return deleted;
}

// The bar is required here, unlike in the delete functions above, which accept null.
void RunPermanentDelete(QSqlDatabase& db, QProgressBar* bar, int maximum,
                        const std::function<void(db::Unit&, const std::function<void(int)>&)>& run)
{
    bar->setRange(0, maximum);
    bar->setValue(0);
    bar->setFormat(QStringLiteral("Deleting records"));
    bar->setVisible(true);
    auto hideBar = [bar] {
        bar->setValue(0);
        bar->setFormat(QString());
        bar->setVisible(false);
    };
    // The unit lives inside the try block, so after a failure it is already destroyed, and its
    // uncommitted work undone, when the handler puts the bar away. A failing commit takes the same
    // way out.
    try {
        db::Unit unit(db);
        // The step is a position on the bar and not an increment, so run has to pass rising
        // numbers up to maximum.
        run(unit, [bar](int step) {
            bar->setValue(step);
            bar->repaint();
        });
        unit.commit();
    } catch (...) {
        hideBar();
        throw;
    }
    hideBar();
}

bool MayPermanentlyDelete(const TAdminSettings& admin, const TUserSession& session)
{
    // The rights are tested for equality: under the restriction a user with 3 is refused just like
    // one with 1.
    return !(admin.RestrictPropAppDeletion && session.AdminAccessRights != 2);
}

void AddChainLinks(const QString& houseGUID, const QString& prospGUID)
{
    db::InOwnUnit([&](db::Unit& unit) { AddChainLinks(unit, houseGUID, prospGUID); });
}

void AddChainLinks(db::Unit& unit, const QString& houseGUID, const QString& prospGUID)
{
    const QVariant house = GuidParam(houseGUID);
    const QVariant prosp = GuidParam(prospGUID);
    QSqlDatabase& db = unit.db();
    const QString vendorClient =
        clientOf(db, QStringLiteral("SELECT V.ClientGUID FROM Vendors V WHERE V.HouseGUID = ? LIMIT 1"), house);
    const QString applicantClient =
        clientOf(db, QStringLiteral("SELECT P.ClientGUID FROM Prospects P WHERE P.\"GUID\" = ?"), prosp);
    // Both clients are checked before the first insert, so a missing one leaves no half chain. A
    // key that matches no row also ends here, because its lookup gives an empty text.
    if (vendorClient.isEmpty() || applicantClient.isEmpty())
        throw DbError(QStringLiteral("A sales chain needs the property's vendor and the applicant's client."));

    const QString insert = QStringLiteral(
        "INSERT INTO Chain (HouseGUID, OrigHouseGUID, OrigProspGUID, ProspGUID, StaticDownUp, KeyField, ParentField, "
        "OrderNo, ClientGUID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // These nulls carry a type, which tells the driver whether a text or a number is missing.
    const QVariant none{QMetaType(QMetaType::QString)};
    const QVariant noNumber{QMetaType(QMetaType::Int)};
    // The property's node is the root, with KeyField 0 and no parent. The applicant's node has
    // KeyField 1 and points back to it with ParentField 0.
    sql::exec(db, insert, {house, house, none, prosp, 0, 0, noNumber, 0, vendorClient});
    sql::exec(db, insert, {house, none, prosp, prosp, 1, 1, 0, 1, applicantClient});
}

bool FieldTypesMatch(TFieldType a, TFieldType b)
{
    // Two counters have equal types and are still refused, since a copied number could clash with
    // one the target table has already given out.
    return a == b && a != ftAutoInc;
}

void CopyFieldValue(const TField& source, TField& target)
{
    // Null is tested first, so an empty large integer is cleared and not stored as a number.
    if (source.IsNull())
        target.Clear();
    else if (source.DataType() == ftLargeint)
        target.SetAsInteger(source.AsLargeInt());
    else
        target.SetValue(source.AsVariant());
}

void CopyMatchingFields(const TDataSet& source, TDataSet& target)
{
    for (int i = 0; i < target.FieldCount(); ++i) {
        TField& to = target.Fields(i);
        if (to.Calculated() || to.ReadOnly())
            continue;
        // The loop follows the target's fields: source fields it lacks are ignored, and target
        // fields without a match keep their value. A matching null, however, empties the target
        // field.
        const TField* from = source.FindField(to.FieldName());
        if (from && FieldTypesMatch(from->DataType(), to.DataType()))
            CopyFieldValue(*from, to);
    }
}

bool FindSchedulerEvent(TDataSet& storage, const QString& parentGUID, const QString& appointType)
{
    const int parent = storage.FieldIndex(QStringLiteral("ParentGUID"));
    const int kind = storage.FieldIndex(QStringLiteral("AppointType"));
    const QString wanted = NormaliseGuid(parentGUID);
    if (parent < 0 || kind < 0 || wanted.isEmpty() || !storage.Active())
        return false;
    // The search runs backwards from the last row, so all rows must be loaded first or the true
    // last entry could be missed.
    storage.FetchAll();
    for (int row = storage.LoadedRowCount() - 1; row >= 0; --row) {
        const QVariant p = storage.VariantAt(row, parent);
        if (p.isNull() || NormaliseGuid(p.toString()) != wanted)
            continue;
        if (storage.VariantAt(row, kind).toString() == appointType) {
            // Rows count from 0 but record numbers from 1, so row 4 is record 5.
            storage.SetRecNo(row + 1);
            return true;
        }
    }
    return false;
}

int DeleteSchedulerEvents(TDataSet& storage, const QString& parentGUID, const QString& appointType)
{
    int deleted = 0;
    // Each pass searches afresh from the end, because a delete shifts the rows. The loop ends only
    // because Delete takes the found row out of the loaded ones.
    while (FindSchedulerEvent(storage, parentGUID, appointType)) {
        storage.Delete();
        ++deleted;
    }
    return deleted;
}

void OpenDateRangeQuery(TQuery& query, const QDate& start, const QDate& finish)
{
    // Closing comes before the date test, so a call without a start date does not leave the
    // previous range's rows on show.
    if (query.Active())
        query.Close();
    // The desktop's zero date (30/12/1899) counts as no date, like an invalid one.
    if (!start.isValid() || start <= QDate(1899, 12, 30))
        return;
    // Only the start date decides whether the query opens. The finish is bound as it comes, so the
    // caller must supply a usable one.
    query.SetParam(QStringLiteral("AStart1"), start);
    query.SetParam(QStringLiteral("AFinish1"), finish);
    query.Open();
}

void AddMemDataField(TMemTable* table, const QString& fieldName, TFieldType fieldType, int size)
{
    if (!table || fieldName.isEmpty())
        return;
    table->AddField(fieldName, fieldType, size);
}

} // namespace hlm
