/*
 * Archives, restores and permanently deletes applicants inside a unit of work that the caller
 * owns, and supplies the texts shown around those commands. Each key is normalised first, and one
 * that is not a GUID stops the command with an exception. Permanent deletion is driven by a list
 * of steps, built once from some fixed entries and the schema catalogue and then run in order for
 * the applicants given. The order carries meaning, because several steps find their rows through a
 * parent that a later step removes.
 */
#include "applicants/record/ProspectArchive.h"

#include "platform/db/DbError.h"
#include "platform/db/Sql.h"
#include "schema/Catalogue.h"
#include "shell/data/DataModule.h"
#include "shell/data/GuidParam.h"
#include "shell/exchange/SyncQueue.h"

namespace hlm {

namespace {

// Throwing here keeps a malformed key from being bound as null, which would match no row and pass
// for a command that simply found nothing.
QString applicantKey(const QString& guid)
{
    const QVariant key = GuidParam(guid);
    if (key.isNull())
        throw DbError(QStringLiteral("The applicant's key is not a GUID."));
    return key.toString();
}

// Tables whose rows belong to the applicant alone, though some name a property
// (a note copied to a property, a tenancy).
const QStringList& ownTables()
{
    // A table listed here has its rows deleted outright even when it carries a HouseGUID column;
    // buildSteps would otherwise treat it as shared with a property.
    static const QStringList own{QStringLiteral("CSPNotes"),       QStringLiteral("Tenants"),
                                 QStringLiteral("TenantsExpenditure"), QStringLiteral("TenantsMeters"),
                                 QStringLiteral("ProspectsSC"),    QStringLiteral("ProspectsSearch"),
                                 QStringLiteral("AddProspects")};
    return own;
}

QList<TDeleteStep> buildSteps()
{
    // The subquery finds letters through CustomerLetters itself, so the steps using it have to
    // come before the step that deletes those letters.
    const QString ofLetters = QStringLiteral("(SELECT \"GUID\" FROM CustomerLetters WHERE CustGUID = ?)");
    // The applicant's own diary entries: those made for it, and its
    // appointments with no property; a property's appointment stays the property's.
    const QString diaryOwn = QStringLiteral("ParentGUID = ? OR (ProspGUID = ? AND HouseGUID IS NULL)");
    // The diary steps narrow down in turn: entries under the applicant's own entries, then those
    // entries, and last the link on whatever is left. Clearing ProspGUID first would leave the own
    // appointments impossible to find.
    QList<TDeleteStep> steps = {
        // Children before their parents, while the parent can still be found.
        {.table = QStringLiteral("AutomatedViewings"),
         .condition = QStringLiteral("ViewingGUID IN (SELECT \"GUID\" FROM Viewings WHERE ProspGUID = ? AND "
                                     "HouseGUID IS NULL)")},
        // A queued e-mail stays queued; it no longer names the letter that goes.
        {.table = QStringLiteral("EmailQueue"), .condition = QStringLiteral("DocGUID IN ") + ofLetters,
         .clear = QStringLiteral("DocGUID")},
        {.table = QStringLiteral("CustomerLettersAtt"), .condition = QStringLiteral("LetterGUID IN ") + ofLetters},
        {.table = QStringLiteral("CustomerLetters"), .key = QStringLiteral("CustGUID")},
        // The applicant's documents.
        {.table = QStringLiteral("CustomerLettersAtt"), .key = QStringLiteral("LetterGUID")},
        {.table = QStringLiteral("Diary"),
         .condition = QStringLiteral("ParentID IN (SELECT \"GUID\" FROM Diary WHERE ") + diaryOwn + QLatin1Char(')')},
        {.table = QStringLiteral("Diary"), .condition = diaryOwn},
        // A property's appointment with the applicant stays the property's.
        {.table = QStringLiteral("Diary"), .condition = QStringLiteral("ProspGUID = ?"),
         .clear = QStringLiteral("ProspGUID")},
        {.table = QStringLiteral("AMLRisk"), .key = QStringLiteral("ParentGUID")},
    };
    // Reading the catalogue means a new table with an applicant column is covered without a change
    // here. Prospects and Diary have steps of their own, and tables named Sync are left alone.
    for (const TableDef& t : Catalogue::builtIn().tables()) {
        if (t.name == QLatin1String("Prospects") || t.name == QLatin1String("Diary") ||
            t.name.startsWith(QLatin1String("Sync"), Qt::CaseInsensitive))
            continue;
        // A table is shared when it has a HouseGUID column, or is Houses, and is not in ownTables.
        // AddProspects therefore gets a plain delete, while an unlisted table with ProspGUID and
        // HouseGUID gets a delete and then a clear.
        const bool shared = !ownTables().contains(t.name) &&
                            (t.column(QStringLiteral("HouseGUID")) || t.name == QLatin1String("Houses"));
        for (const QString& column : {QStringLiteral("ProspGUID"), QStringLiteral("OrigProspGUID")}) {
            const ColumnDef* c = t.column(column);
            if (!c || c->type != ColumnType::Guid)
                continue;
            if (!shared) {
                steps << TDeleteStep{.table = t.name, .key = column};
                continue;
            }
            // Rows without a property go first. After the clearing step they would no longer name
            // the applicant and would stay behind.
            if (t.column(QStringLiteral("HouseGUID")))
                steps << TDeleteStep{.table = t.name,
                                     .condition = c->sqlName() + QStringLiteral(" = ? AND HouseGUID IS NULL")};
            steps << TDeleteStep{.table = t.name, .condition = c->sqlName() + QStringLiteral(" = ?"), .clear = column};
        }
    }
    // The Prospects row is last, so the earlier steps run while it is still there.
    steps << TDeleteStep{.table = QStringLiteral("Prospects"), .key = QStringLiteral("GUID")};
    return steps;
}

} // namespace

// A key that matches no row adds nothing to the count. A malformed key throws partway through,
// after earlier updates, so the caller must roll the unit back.
int ArchiveApplicants(db::Unit& unit, const QStringList& guids)
{
    int archived = 0;
    for (const QString& g : guids)
        archived += sql::execAffected(unit.db(), QStringLiteral("UPDATE Prospects SET Archived = ? WHERE \"GUID\" = ?"),
                                      {true, applicantKey(g)});
    return archived;
}

bool RestoreApplicant(db::Unit& unit, THWDataModule& dm, const QString& guid)
{
    const QString key = applicantKey(guid);
    const QSqlRecord r =
        sql::firstRow(unit.db(), QStringLiteral("SELECT NeedsRefreshing FROM Prospects WHERE \"GUID\" = ?"), {key});
    // The row is checked before the event is stored, so an applicant deleted meanwhile gets no
    // history entry.
    if (r.isEmpty())
        throw DbError(QStringLiteral("The applicant is no longer in the database."));
    TEventParams e;
    e.ProspGUID = key;
    e.EventType = etUnArchived;
    e.Comments = QStringLiteral("Applicant Un-archived");
    dm.SQLStoreEvent(unit, e);
    sql::execAffected(unit.db(), QStringLiteral("UPDATE Prospects SET Archived = ? WHERE \"GUID\" = ?"), {false, key});
    // A null NeedsRefreshing reads as false, so such an applicant is restored without being
    // queued.
    if (!r.value(0).toBool())
        return false;
    QueueProspectForSync(unit.db(), key);
    return true;
}

const QList<TDeleteStep>& ApplicantDeleteSteps()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid and later calls cost nothing.
    static const QList<TDeleteStep> steps = buildSteps();
    return steps;
}

int PermanentlyDeleteApplicants(db::Unit& unit, const QStringList& guids, const std::function<void(int)>& onStep)
{
    QStringList keys;
    // All keys are checked before the first delete, so one bad key stops the command with nothing
    // removed.
    for (const QString& g : guids)
        keys << applicantKey(g);
    int deleted = 0;
    int step = 0;
    // Steps form the outer loop, so progress depends on the number of steps and not on the number
    // of applicants. With three applicants, onStep receives 1 after the first step has run three
    // times. With no applicants it still counts through the steps, and the result is 0.
    for (const TDeleteStep& s : ApplicantDeleteSteps()) {
        for (const QString& key : std::as_const(keys))
            deleted += RunDeleteStep(unit, s, key);
        ++step;
        if (onStep)
            onStep(step);
    }
    return deleted;
}

QString ApplicantPermanentDeleteQuestion(const QString& nameAndAddress)
{
    return QStringLiteral("Applicant (") + nameAndAddress +
           QStringLiteral(") will be permanently deleted from the archive. This means that all viewings, offers and "
                          "matches made by the applicant will not be visible in the respective screens. Do you wish "
                          "to continue?");
}

QString ApplicantPermanentDeleteAllQuestion()
{
    return QStringLiteral("All filtered applicants will be permanently deleted from the archive. This means that all "
                          "viewings, offers and matches made by the applicant will not be visible in the respective "
                          "screens. Do you wish to continue?");
}

QString ArchiveAllQuestion()
{
    return QStringLiteral("All filtered applicants will archived. Do you wish to continue?");
}

QString ApplicantRestoredNotice(const QString& nameAndAddress)
{
    return QStringLiteral("Applicant (") + nameAndAddress + QStringLiteral(") Restored");
}

} // namespace hlm
