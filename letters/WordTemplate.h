#pragma once

#include "platform/office/OoxmlPackage.h"
#include "platform/office/XmlTree.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace hlm::letters {

// A placeholder of a Word template as the template stores it, whichever word
// processor wrote it:
//  - DocVariable: a field " DOCVARIABLE Houses.AskPrice " (complex or simple),
//    whose value also lives among the document's variables;
//  - IncludeText: " INCLUDETEXT "roomdesc.rtf" ", the file name naming a
//    rich-text column (an older full path counts by its base name);
//  - IncludePicture: " INCLUDEPICTURE "Image 3.jpg" ", the same for a picture;
//  - Picture: a drawing named after a property picture ("Image 3",
//    "MainImage", "Thumbnail"), or whose JPEG carries the comment
//    "HLM-Placeholder: Image 3".
struct TTemplatePlaceholder {
    enum class Kind { DocVariable, IncludeText, IncludePicture, Picture };
    Kind kind = Kind::DocVariable;
    QString name; // DocVariable: Table.Column; others: the base name without extension
    bool inHeader = false;
};

// The value of each placeholder for one record.
struct TTemplateValues {
    // The text of a DOCVARIABLE (Table empty for a name without a full stop).
    std::function<QString(const QString& table, const QString& column)> fieldValue;
    // The JPEG of a picture name; empty: the record has no such picture.
    std::function<QByteArray(const QString& pictureName)> picture;
    // The paragraphs of an included rich-text column; nothing: no such text.
    std::function<std::optional<QStringList>(const QString& column)> richText;
};

// True for a drawing name that stands for a property picture: a picture
// name and, except for MainImage and Thumbnail, a space and a number,
// possibly followed by three spaces and a letter. "Image12" without the
// space is an ordinary picture.
bool IsPicturePlaceholderName(const QString& name);
// The placeholder name a JPEG carries in its comment segment, if any.
QString PlaceholderNameInJpeg(const QByteArray& jpeg);

// The fldCharType of a field character run (begin, separate, end); empty for any other.
QString FieldCharType(const XmlNode& run);

// A run holding an inline picture of the part's relationship, shown at the
// size given in pixels (96 an inch) and named as given.
std::unique_ptr<XmlNode> InlinePictureRun(const QString& relationshipId, const QSize& sizePx, const QString& name, int id);

class WordTemplate {
public:
    static std::optional<WordTemplate> fromBytes(const QByteArray& docx, QString* error = nullptr);

    // The placeholders of the body and of the first section's primary header, in order.
    QList<TTemplatePlaceholder> placeholders() const;
    // The document variable of that name; nothing when it has none.
    std::optional<QString> docVariable(const QString& name) const;

    // Replaces every placeholder of the body and of the first section's
    // primary header: a DOCVARIABLE by its value in plain runs (the variable
    // set too), an INCLUDETEXT by its paragraphs, a picture by the record's
    // picture in a media part of its own (keeping the drawing's extent,
    // position and wrap). A picture the record lacks stays, renamed
    // "Pct n ..."; an include without a value goes. Footers keep their fields.
    // Returns the number of placeholders replaced.
    int merge(const TTemplateValues& values);

    const OoxmlPackage& package() const { return m_package; }
    OoxmlPackage& package() { return m_package; }
    QByteArray toBytes(QString* error = nullptr) const { return m_package.toBytes(error); }

private:
    OoxmlPackage m_package;
    QString m_mainPart;
};

} // namespace hlm::letters
