#pragma once

#include "letters/NewWordFields.h"
#include "platform/office/OoxmlPackage.h"
#include "platform/office/XmlTree.h"

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTextFormat>
#include <QTextObjectInterface>
#include <QTextTableFormat>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTextCursor;
class QTextDocument;

namespace hlm::letters {

// A DOCVARIABLE field in the editor is a run anchored "docvariable:NAME"
// showing the field's value.
inline constexpr char DocVariableScheme[] = "docvariable:";

// What the body of a .docx keeps in the text document beyond what the
// editor lays out.
enum TDocxProperty {
    // A character object standing for XML the editor does not lay out
    // (floating drawings, text boxes, other fields, content controls...),
    // written back unchanged.
    dpKeptId = QTextFormat::UserProperty + 5200,
    dpKeptLabel,     // what its grey box says; empty: it takes no room
    dpRunProps,      // the run's own properties, kept for what the editor does not edit
    dpParaProps,     // the same for a paragraph
    dpPictureName,   // an inline picture's name (wp:docPr/@name)
    dpFieldSerial,   // tells two fields of the same name apart
    dpKeptBlock,     // a block standing for body XML (a table it cannot lay out)
    dpTableProps,
    dpRowProps,
    dpCellProps,
};
inline constexpr int KeptObjectType = QTextFormat::UserObject + 52;

// Draws kept objects as grey boxes with their label.
class TKeptObjectPainter : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;
    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                    const QTextFormat& format) override;
    // Registers a painter on the document's layout.
    static void install(QTextDocument& doc);
};

// How a DOCVARIABLE field reads: its value for the editor's mode.
using DocVariableValue = std::function<std::optional<TNewWordValue>(const QString& name)>;

// A template as the built-in editor handles it: a .docx package whose body
// (word/document.xml) it converts to and from a text document. Every other
// part is written back as it was read.
class TDocxBody {
public:
    static std::optional<TDocxBody> fromBytes(const QByteArray& docx, QString* error = nullptr);
    // An empty A4 document with margins of 12.7 mm.
    static TDocxBody blank();

    TDocxBody(TDocxBody&&) noexcept;
    TDocxBody& operator=(TDocxBody&&) noexcept;
    ~TDocxBody();

    // Older templates made current: pictures with older names are renamed to
    // their item and get its sample picture; INCLUDETEXT fields naming one of
    // the four rich texts become DOCVARIABLE fields. Returns how many changed.
    int convertLegacy();
    // Puts the property's pictures in place of the pictures named after them.
    int putImages(const QList<TNewWordImage>& images);

    // Fields inside text boxes, which the editor keeps as they are, get
    // their values written into their results. Returns how many.
    int fillTextBoxFields(const DocVariableValue& value);

    // Fills the text document with the body; a field shows value(name).
    void load(QTextDocument& doc, const DocVariableValue& value, bool shadeFields);
    // The package with the text document as its body; empty with the reason
    // in *error when it cannot be written.
    QByteArray save(const QTextDocument& doc, QString* error = nullptr);

    // The first section's header or footer as HTML (pictures as data), its
    // fields showing value(name); empty when the section has none.
    QString bandHtml(bool header, const DocVariableValue& value);
    // A copy of the text document to print: floating pictures and text
    // boxes, which the editor shows as grey boxes, are put in where they are
    // anchored (a text box as a framed box of its width).
    std::unique_ptr<QTextDocument> printable(const QTextDocument& doc);

    // Names a picture for the text document: bytes (PNG or JPEG) the save
    // writes into a media part of its own.
    QString addPicture(QTextDocument& doc, const QByteArray& bytes);

    const OoxmlPackage& package() const { return m_package; }

    // What the body keeps beside the package (defined with the conversion).
    struct Impl;

private:
    TDocxBody();
    OoxmlPackage m_package;
    QString m_mainPart;
    QFont m_font; // the document's own, from its styles
    std::unique_ptr<Impl> d;
};

// How the editor shows a table: full width, thin black borders.
QTextTableFormat EditorTableFormat();

// Inserts a DOCVARIABLE field at the cursor, showing the value.
void InsertDocVariable(QTextCursor& cursor, const QString& name, const TNewWordValue& value, bool shade);

} // namespace hlm::letters
