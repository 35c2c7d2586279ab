#pragma once

#include "letters/WordTemplate.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace hlm {
struct TClassifications;
}

namespace hlm::letters {

// The kinds of a template field and one entry of the field toolbar's catalogue.
enum TFieldType {
    ftcNone = 0, ftcBoolean, ftcNumber, ftcShortText, ftcLongText, ftcFormatedText, ftcDate, ftcTime, ftcDateTime, ftcGraphic
};
struct TFieldEntry {
    QString FName;
    TFieldType FType = ftcNone;
    QString SampValue;
    QString TableName;
    QString DisplayName;
};
// The 72 entries in the toolbar's order.
const QList<TFieldEntry>& WordFieldCatalogue();

// What the look-ups need besides the database: the property (empty in design
// mode), this branch, today, and the loaded classifications (for ClassValNN).
struct TWordTemplateContext {
    QString HouseGUID;
    QString ThisBranchRef;
    QDate Today;
    const TClassifications* Classes = nullptr;
};

// The text of a DOCVARIABLE Table.Column for the property: one space when the
// value is missing or empty (or without a property), "Invalid Field" for a
// name that is neither in the catalogue nor an allowed column of Houses or
// Branches (never a secret, a login, the alarm code or a stored file).
QString GetFieldValue(QSqlDatabase& db, const TWordTemplateContext& context, const QString& table, const QString& column);
// The JPEG of a picture placeholder's name; empty when the property has none.
QByteArray GetPicture(QSqlDatabase& db, const TWordTemplateContext& context, const QString& name);
// The paragraphs of one of the four rich-text columns (named like the
// included file: "roomdesc" for RoomDesc); nothing for any other name.
std::optional<QStringList> GetRichText(QSqlDatabase& db, const TWordTemplateContext& context, const QString& column);

// Stored formatted text (HTML, or older plain text) as plain text.
QString StoredTextAsPlain(const QVariant& stored);

// The three together, for WordTemplate::merge.
TTemplateValues PropertyTemplateValues(QSqlDatabase& db, const TWordTemplateContext& context);

inline constexpr char InvalidFieldText[] = "Invalid Field";

} // namespace hlm::letters
