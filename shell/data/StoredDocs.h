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

// The longest name a stored document may have (StoredDocs.StoredName).
inline constexpr int StoredDocNameMax = 40;

// A stored document's name made from a file's or a template's name: the
// characters a name may not hold become "-" (a Linux file name may hold them),
// and a name longer than StoredDocNameMax is cut to it, keeping a short
// extension (".pdf") at its end. Empty when nothing is left.
QString StoredDocNameFor(const QString& fileName);

// StoredName of every StoredDocs row of the property, in name order.
QStringList StoredDocNames(QSqlDatabase& db, const QString& houseGUID);

enum class TStoreResult { Added, Replaced };
// Stores the PDF as the property's document of that name: replaces the bytes
// of a document of the same name (optimistically: ERecordChanged when another
// user changed it meanwhile), else adds one. Throws std::invalid_argument for
// a name IsValidStoredDocName refuses or an empty property.
TStoreResult StoreDocument(db::Unit& unit, const QString& houseGUID, const QString& name, const QByteArray& pdf);

// Adds the PDF to the property's documents under that name (a new row, IsPDF
// set) and returns its GUID. Throws std::invalid_argument as StoreDocument.
QString AddStoredDocument(db::Unit& unit, const QString& houseGUID, const QString& name, const QByteArray& pdf);

// The file's bytes, reading it up to `attempts` times with pauseMs between
// (another program may hold it for a moment; the windows' events go on
// meanwhile). False when it could not be read at all.
bool ReadFileWithRetry(const QString& path, QByteArray* data, int attempts = 2, int pauseMs = 1000);

} // namespace hlm
