/*
 * Keeps the recently used lists, stores each as one comma-separated registry value and turns them
 * into menu entries. Adding and removing change only the caller's list; nothing is stored until
 * WriteMRUList() is called. LoadRecentItems() reverses the stored order, looks both lists up in
 * one query and puts the rows back in list order.
 */
#include "shell/main/MRULists.h"

#include "shell/common/LiteRegistry.h"
#include "platform/db/Sql.h"

#include <QHash>
#include <QSettings>

namespace hlm {

namespace {

const QString HLMKey = QStringLiteral("SOFTWARE\\HLM");
// A GUID with its braces and hyphens: 36 characters and two braces.
constexpr int GuidLength = 38;

QStringList newestFirst(const QStringList& list)
{
    QStringList out;
    // Read from the back, so a repeated GUID keeps its newest place: A, B, A gives A, B.
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        if (it->size() == GuidLength && !out.contains(*it))
            out.append(*it);
    }
    return out;
}

} // namespace

void AddToMRUList(QStringList& list, const QString& guid)
{
    // Removing the GUID first makes a repeat move to the end instead of appearing twice.
    list.removeAll(guid);
    // Leaves room for the new entry and also cuts a list that was too long: twelve others shrink
    // to nine, then the new one makes ten.
    while (list.size() > MaxMRUEntries - 1)
        list.removeFirst();
    list.append(guid);
}

void RemoveFromMRUList(QStringList& list, const QString& guid)
{
    list.removeAll(guid);
}

// Ten GUIDs and their commas need 389 characters, more than a registry string
// read through ReadRegString may hold, so the lists go to the store directly.
QStringList ReadMRUList(const QString& valueName)
{
    if (!RegKeyExists(HKEY_CURRENT_USER, HLMKey))
        return {};
    const auto settings = RegistrySettings(HKEY_CURRENT_USER);
    settings->beginGroup(RegistryGroup(*settings, HLMKey));
    QString stored;
    for (const QString& key : settings->childKeys()) {
        if (key.compare(valueName, Qt::CaseInsensitive) == 0)
            stored = settings->value(key).toString();
    }
    QStringList out;
    for (const QString& part : stored.split(QLatin1Char(','))) {
        // The single blank that WriteMRUList() stores for an empty list is dropped here, so it
        // reads back as empty.
        if (!part.trimmed().isEmpty())
            out.append(part);
    }
    return out;
}

bool WriteMRUList(const QString& valueName, const QStringList& list)
{
    const HKEY key = CreateRegKey(HKEY_CURRENT_USER, HLMKey, false);
    if (!key)
        return false;
    const bool ok = WriteRegString(key, valueName, list.isEmpty() ? QStringLiteral(" ") : list.join(QLatin1Char(',')));
    CloseRegKey(key);
    return ok;
}

QList<TRecentItem> LoadRecentItems(QSqlDatabase& db, const QStringList& mruH, const QStringList& mruP)
{
    const QStringList houses = newestFirst(mruH);
    const QStringList applicants = newestFirst(mruP);
    if (houses.isEmpty() && applicants.isEmpty())
        return {};

    const QString sql = QStringLiteral(
        "SELECT 'H' AS Kind, \"GUID\", AddressStringLower AS Display FROM Houses"
        " WHERE Archived = FALSE AND %1"
        " UNION ALL"
        " SELECT 'P' AS Kind, P.\"GUID\", C.NameAndAddressString AS Display"
        " FROM Prospects P JOIN Clients C ON C.\"GUID\" = P.ClientGUID"
        " WHERE P.Archived = FALSE AND %2")
                            .arg(sql::inList(QStringLiteral("\"GUID\""), int(houses.size())),
                                 sql::inList(QStringLiteral("P.\"GUID\""), int(applicants.size())));
    // The values must follow the order of the two IN lists: houses, then applicants.
    QVariantList params;
    for (const QString& g : houses)
        params.append(g);
    for (const QString& g : applicants)
        params.append(g);

    QHash<QString, QString> found; // "H{...}" -> display
    QSqlQuery q = sql::exec(db, sql, params);
    while (q.next())
        found.insert(q.value(0).toString() + q.value(1).toString(), q.value(2).toString());

    QList<TRecentItem> out;
    // The order comes from the lists, as UNION ALL promises none. A GUID without a row, such as an
    // archived property, drops out.
    for (const QString& g : houses) {
        const QString text = QStringLiteral("H") + g;
        if (found.contains(text))
            out.append({text, found.value(text), 0});
    }
    for (const QString& g : applicants) {
        const QString text = QStringLiteral("P") + g;
        if (found.contains(text))
            out.append({text, found.value(text), 2});
    }
    return out;
}

} // namespace hlm
