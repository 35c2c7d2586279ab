/*
 * Holds the rules behind the template windows: reading and saving WordTemp rows, and turning a
 * catalogue field into RTF that can be pasted into Writer. FieldClip is the centre of the second
 * part. It picks a form by field type, a document variable, an included text or a picture, and
 * wraps it with the small RTF helpers. NeedsImageNumber decides for both the dialog and FieldClip
 * whether a number belongs to the field, so the two stay in step.
 */
#include "letters/HLMWordRules.h"

#include "letters/WordTemplateMerge.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "platform/db/Unit.h"
#include "platform/text/HWText.h"
#include "shell/data/HWFiles.h"
#include "shell/data/StoredDocs.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSqlRecord>
#include <stdexcept>

namespace hlm::letters {

namespace {

constexpr int TemplateNameMax = 60; // WordTemp.Name

// The condition is pasted into the SQL, so it must be fixed text from the code; the value looked
// up goes in as a bound parameter. The order of the selected columns must match the members of
// TStoredWordTemplate.
std::optional<TStoredWordTemplate> readTemplate(QSqlDatabase& db, const QString& where, const QVariant& key)
{
    const QSqlRecord r = sql::firstRow(
        db, QStringLiteral("SELECT \"GUID\", Name, \"Type\", Doc FROM WordTemp WHERE ") + where, {key});
    if (r.isEmpty())
        return std::nullopt;
    return TStoredWordTemplate{r.value(0).toString(), r.value(1).toString(), r.value(2).toInt(), r.value(3).toByteArray()};
}

// RTF text: backslashes, braces and characters beyond ASCII escaped.
QString rtfText(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            out += QLatin1Char('\\') + QString(c);
        else if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            out += QStringLiteral("\\line ");
        else if (c.unicode() > 127)
            out += QStringLiteral("\\u%1?").arg(qint16(c.unicode()));
        else
            out += c;
    }
    return out;
}

QString rtfDocument(const QString& body)
{
    // The size is in half points, so fs22 means 11 points. The space at the end closes the control
    // word; without it, the first letters of the body could be read as part of it.
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs22 ") + body
           + QStringLiteral("}");
}

// The instruction is what a word processor evaluates; the result is the text shown until then.
// Neither is escaped here, so callers pass the result through rtfText first.
QString fieldRtf(const QString& instruction, const QString& result)
{
    return QStringLiteral("{\\field{\\*\\fldinst %1}{\\fldrslt %2}}").arg(instruction, result);
}

// The label is cut to 20 characters to limit its width on the black band of the picture.
QString pictureLabel(const QString& name)
{
    const QString key = name.toUpper();
    return key == QLatin1String("MAINIMAGE") ? QStringLiteral("MAIN IMAGE") : key.left(20);
}

} // namespace

std::optional<TStoredWordTemplate> ReadWordTemplateByName(QSqlDatabase& db, const QString& name)
{
    return readTemplate(db, QStringLiteral("Name = ?"), name);
}

std::optional<TStoredWordTemplate> ReadWordTemplateByGUID(QSqlDatabase& db, const QString& guid)
{
    return readTemplate(db, QStringLiteral("\"GUID\" = ?"), guid);
}

QString TemplateWorkFile(const QString& extension)
{
    return UniqueTempFileName(QStringLiteral("Template"), extension);
}

// Updates the row with exactly this name or inserts a new one, and returns its GUID either way.
// Nothing is committed here: the caller owns the unit and must commit it. A blank name or one over
// 60 characters throws before the database is touched.
QString SaveWordTemplate(db::Unit& unit, const QString& name, const QByteArray& docx)
{
    if (name.trimmed().isEmpty() || name.size() > TemplateNameMax)
        throw std::invalid_argument("A template needs a name of 1 to 60 characters");
    QSqlDatabase& db = unit.db();
    const QString guid = sql::scalar(db, QStringLiteral("SELECT \"GUID\" FROM WordTemp WHERE Name = ?"), {name}).toString();
    if (!guid.isEmpty()) {
        // Type is written together with Doc, so a row that held another format does not keep its
        // old number beside docx content.
        sql::exec(db, QStringLiteral("UPDATE WordTemp SET \"Type\" = ?, Doc = ? WHERE \"GUID\" = ?"), {2, docx, guid});
        unit.wrote(QStringLiteral("WordTemp"), guid);
        return guid;
    }
    const QString made = NewGuid();
    sql::exec(db, QStringLiteral("INSERT INTO WordTemp (\"GUID\", Name, \"Type\", Doc) VALUES (?, ?, ?, ?)"),
              {made, name, 2, docx});
    unit.wrote(QStringLiteral("WordTemp"), made);
    return made;
}

QByteArray StoredTemplateAsDocx(const TStoredWordTemplate& t, QString* error)
{
    // An RTF row may carry any type number: the content tells.
    const bool rtf = t.Doc.trimmed().startsWith("{\\rtf");
    return TemplateAsDocx(t.Doc, rtf ? 0 : t.Type, error);
}

// True for numbered pictures and their texts in NewImages. The main image, the thumbnail and the
// main caption exist once, so they need no number. Field names are compared without regard to
// case, but the table name must match exactly.
bool NeedsImageNumber(const TFieldEntry& entry)
{
    const QString upper = entry.FName.toUpper();
    if (entry.FType == ftcGraphic)
        return upper != QLatin1String("MAINIMAGE") && upper != QLatin1String("THUMBNAIL");
    return entry.FType == ftcShortText && entry.TableName == QLatin1String("NewImages")
           && upper != QLatin1String("MAINIMAGECAPTION");
}

// Draws the field's name on a stored background picture and returns it as JPEG bytes. A missing or
// unreadable background, or a failed encoding, throws.
QByteArray PlaceholderPicture(QSqlDatabase& db, const QString& name)
{
    const QByteArray stored =
        sql::scalar(db, QStringLiteral("SELECT Image FROM RDesign WHERE UPPER(Name) = ?"), {QStringLiteral("IMAGE")})
            .toByteArray();
    QImage image = QImage::fromData(stored);
    if (image.isNull())
        throw std::runtime_error("The placeholder picture (RDesign \"Image\") is missing");
    // QPainter cannot draw on images with a colour table, so the picture is first brought to a
    // plain 32-bit format.
    image = image.convertToFormat(QImage::Format_RGB32);
    {
        // The block ends the painter before the image is changed and encoded below.
        QPainter painter(&image);
        // Both corners belong to the rectangle, so the band is 300 pixels wide and 47 high.
        painter.fillRect(QRect(QPoint(1, 194), QPoint(300, 240)), Qt::black);
        // Tahoma is not at hand; the bold sans of the system's own fonts stands in.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        font.setPointSize(24);
        painter.setFont(font);
        painter.setPen(Qt::white);
        const QString label = pictureLabel(name);
        const QFontMetrics metrics(font, &image);
        // Centres the label: on a picture 300 wide, a label of 180 starts at 60. One wider than
        // the picture gets a negative start and is cut on both sides.
        const int left = (image.width() - metrics.horizontalAdvance(label)) / 2;
        // drawText takes the baseline, not the top, so the ascent is added to start the letters
        // just inside the band.
        painter.drawText(left, 195 + metrics.ascent(), label);
    }
    // The comment names the placeholder wherever the picture goes.
    image.setText(QStringLiteral("HLM-Placeholder"), name);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setText(QStringLiteral("HLM-Placeholder"), name);
    writer.setQuality(85);
    if (!writer.write(image))
        throw std::runtime_error("The placeholder picture cannot be made");
    return jpeg;
}

// Returns RTF for Writer and a plain text beside it. A type without a case gives an empty clip,
// which aAddFieldExecute takes as nothing to copy.
TFieldClip FieldClip(QSqlDatabase& db, const TFieldEntry& entry, int number)
{
    const bool numbered = NeedsImageNumber(entry);
    TFieldClip clip;
    switch (entry.FType) {
    case ftcBoolean:
    case ftcNumber:
    case ftcShortText:
    case ftcLongText:
    case ftcDate:
    case ftcTime:
    case ftcDateTime: {
        QString name = entry.FName;
        QString sample = entry.SampValue;
        // The number joins the variable's name directly but follows the sample after a space: with
        // 3, Caption becomes Caption3 and a sample "Text" becomes "Text 3".
        if (numbered) {
            name += QString::number(number);
            sample += QLatin1Char(' ') + QString::number(number);
        }
        // The table's name goes in front when there is one, as in NewImages.Caption3.
        const QString variable = entry.TableName.isEmpty() ? name : entry.TableName + QLatin1Char('.') + name;
        clip.Rtf = rtfDocument(fieldRtf(QStringLiteral("DOCVARIABLE ") + variable, rtfText(sample)));
        clip.Text = sample;
        break;
    }
    case ftcFormatedText: {
        // The file's name alone: the merge reads the column it names, wherever the template lies.
        const QString file = entry.SampValue;
        // Drops the last four characters, a dot and a three-letter extension, to get the row's
        // name: "Notes.rtf" is looked up as NOTES.
        const QString key = file.left(file.size() - 4).toUpper();
        const QByteArray sample =
            sql::scalar(db, QStringLiteral("SELECT Image FROM RDesign WHERE UPPER(Name) = ?"), {key}).toByteArray();
        QString shown = RTFPlainText(sample).trimmed();
        // A field with an empty result would be invisible in the document, so the display name
        // stands in.
        if (shown.isEmpty())
            shown = entry.DisplayName;
        clip.Rtf = rtfDocument(fieldRtf(QStringLiteral("INCLUDETEXT \"%1\"").arg(file), rtfText(shown)));
        clip.Text = shown;
        break;
    }
    case ftcGraphic: {
        const QString name = numbered ? entry.FName + QLatin1Char(' ') + QString::number(number) : entry.FName;
        const QByteArray jpeg = PlaceholderPicture(db, name);
        const QImage image = QImage::fromData(jpeg);
        // The main picture at its size in points, the others at half.
        const bool main = entry.FName.compare(QLatin1String("MainImage"), Qt::CaseInsensitive) == 0;
        // RTF goal sizes are in twips, 20 to a point. A main picture of 300 by 240 gets goals of
        // 6000 and 4800, any other 3000 and 2400; picw and pich keep the full pixel size, so
        // halving loses no detail.
        const int width = main ? image.width() : image.width() / 2;
        const int height = main ? image.height() : image.height() / 2;
        // The wzName property carries the field's name inside the RTF, and the JPEG bytes are
        // written as hex because RTF is a text format.
        clip.Rtf = rtfDocument(QStringLiteral("{\\pict{\\*\\picprop{\\sp{\\sn wzName}{\\sv %1}}}\\jpegblip"
                                              "\\picw%2\\pich%3\\picwgoal%4\\pichgoal%5 %6}")
                                   .arg(rtfText(name))
                                   .arg(image.width())
                                   .arg(image.height())
                                   .arg(width * 20)
                                   .arg(height * 20)
                                   .arg(QString::fromLatin1(jpeg.toHex())));
        clip.Text = name;
        break;
    }
    default:
        break;
    }
    return clip;
}

// The cut belongs here because SavePDFDoc may widen the input limit to fit a long template name.
QString StoredNameFromDialog(const QString& typed)
{
    return typed.left(StoredDocNameMax);
}

} // namespace hlm::letters
