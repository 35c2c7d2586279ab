#pragma once

#include "letters/WordTemplateValues.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace hlm {
namespace db {
class Unit;
}
} // namespace hlm

namespace hlm::letters {

// The rules of the Word template designer and its field toolbar, apart from
// their windows.

// A WordTemp row as the designer reads it.
struct TStoredWordTemplate {
    QString GUID;
    QString Name;
    int Type = 0;
    QByteArray Doc;
};
std::optional<TStoredWordTemplate> ReadWordTemplateByName(QSqlDatabase& db, const QString& name);
std::optional<TStoredWordTemplate> ReadWordTemplateByGUID(QSqlDatabase& db, const QString& guid);

// The name of a template not yet named.
inline constexpr char NewTemplateName[] = "XXXXX";

// A file of the user's temporary folder for a template's working copy. The
// name is made here: a template's name is text a user typed and never decides
// where a file goes.
QString TemplateWorkFile(const QString& extension);

// Stores the .docx as the template of that name (Type 2): the row of exactly
// that name is replaced, else one is added. Returns the row's GUID. Throws
// std::invalid_argument for an empty name or one longer than the column.
QString SaveWordTemplate(db::Unit& unit, const QString& name, const QByteArray& docx);

// A template's stored form as a .docx, converted by the office suite when it
// is a Word 97-2003 or RTF row. Empty with the reason when it cannot be.
QByteArray StoredTemplateAsDocx(const TStoredWordTemplate& t, QString* error);

// What "Add" puts on the clipboard for one catalogue entry: RTF that Writer
// pastes as the field or the marked picture, and the same as plain text.
struct TFieldClip {
    QString Rtf;
    QString Text;
};
// Whether the entry asks for a picture's number first (numbered pictures and their captions).
bool NeedsImageNumber(const TFieldEntry& entry);
// The clip for the entry; number is the picture's number where
// NeedsImageNumber holds (ignored otherwise). The picture placeholder and
// the rich-text sample come from RDesign.
TFieldClip FieldClip(QSqlDatabase& db, const TFieldEntry& entry, int number);

// The labelled placeholder picture: RDesign's "Image" with a black band and
// the label in white, its JPEG comment naming the placeholder.
QByteArray PlaceholderPicture(QSqlDatabase& db, const QString& name);

// The stored name a PDF of the template is offered under, and the one it gets.
QString StoredNameFromDialog(const QString& typed);

} // namespace hlm::letters
