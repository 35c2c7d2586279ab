#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace hlm {
namespace db {
class Unit;
}

// The characters a stored document's name may not hold: it also names the
// file the document is saved to.
inline constexpr char StoredDocNameBadChars[] = "\\/:*?\"<>|";
// Not empty and free of the characters above.
bool IsValidStoredDocName(const QString& name);

// StoredName of every StoredDocs row of the property, in name order.
QStringList StoredDocNames(QSqlDatabase& db, const QString& houseGUID);

enum class TStoreResult { Added, Replaced };
// Stores the PDF as the property's document of that name: replaces the bytes
// of a document of the same name (optimistically: ERecordChanged when another
// user changed it meanwhile), else adds one. Throws std::invalid_argument for
// a name IsValidStoredDocName refuses or an empty property.
TStoreResult StoreDocument(db::Unit& unit, const QString& houseGUID, const QString& name, const QByteArray& pdf);

} // namespace hlm
