#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace hlm {

// The recently used properties and applicants: GUIDs, oldest first, at most
// MaxMRUEntries each.
inline constexpr int MaxMRUEntries = 10;

// Moves the GUID to the newest end, dropping the oldest entries beyond the limit.
void AddToMRUList(QStringList& list, const QString& guid);
void RemoveFromMRUList(QStringList& list, const QString& guid);

// The registry values under SOFTWARE\HLM of the current user.
inline const QString MRUPropertiesValue = QStringLiteral("MRUH");
inline const QString MRUApplicantsValue = QStringLiteral("MRUP");

// The list stored in the value: its comma-separated parts that are not blank,
// as written. Empty when the key or value is missing.
QStringList ReadMRUList(const QString& valueName);
// Stores the list as its comma text, or a single blank when it is empty
// (the key is made when missing). False when the store cannot be written.
bool WriteMRUList(const QString& valueName, const QStringList& list);

// An entry of the application menu's recent pane.
struct TRecentItem {
    QString text;    // "H" or "P" followed by the GUID
    QString display; // the property's address or the applicant's name and address
    int imageIndex = 0; // 0 property, 2 applicant
};

// The recent pane's entries: the unarchived properties of mruH, then the
// unarchived applicants of mruP, each newest first; entries that are not
// 38 characters long are left out. One query; throws DbError.
QList<TRecentItem> LoadRecentItems(QSqlDatabase& db, const QStringList& mruH, const QStringList& mruP);

} // namespace hlm
