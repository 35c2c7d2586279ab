/*
 * Replaces the merge fields of an open letter with values from a handler, and reduces stored
 * letters to plain forms. A merge first collects the spans of all fields, then works from the end
 * of the document to its start, removing each span and inserting the value in its place. Values
 * are marked with the field's name as they go in, which is what the next merge looks for. The
 * stored forms are made on the HTML text alone, tag by tag, and rely on the mergefield: anchors
 * that the marking leaves there.
 */
#include "platform/text/LetterMerge.h"

#include "platform/text/LetterDocument.h"

#include <QBuffer>
#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QImage>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <stdexcept>

namespace hlm {

namespace {

// Marks what a merge put in place of a field, with the field's name, so that
// the next merge finds it again: on text and pictures (which also keep their
// mergefield: anchor, links aside) and on the frame of a table.
constexpr int FieldProperty = QTextFormat::UserProperty + 101;
// Carries the name a picture value came with; markedFormat clears it so that the field's next
// value does not inherit it.
constexpr int PictureNameProperty = QTextFormat::UserProperty + 102;
// Stands for an empty value, so that the field keeps a place in the text.
constexpr QChar EmptyValue(0x200B);

QString fieldScheme() { return QLatin1String(MergeFieldScheme); }

// The mark is asked first because a link value has a web address in its anchor, and only the mark
// still tells its field. A field not yet merged has no mark and is known by its anchor.
QString fieldNameOf(const QTextCharFormat& f)
{
    const QString marked = f.stringProperty(FieldProperty);
    if (!marked.isEmpty())
        return marked;
    const QString href = f.anchorHref();
    return href.startsWith(fieldScheme()) ? href.mid(fieldScheme().size()) : QString();
}

// A stretch of the document that one value replaces, in document positions. For a table the format
// stays empty.
struct Span {
    int start = 0;
    int end = 0; // one past the last character
    QString name;
    QTextCharFormat format;
    bool table = false;
};

void collectTables(QTextFrame* frame, QList<Span>& spans)
{
    for (QTextFrame* child : frame->childFrames()) {
        const QString name = child->frameFormat().stringProperty(FieldProperty);
        if (!name.isEmpty() && qobject_cast<QTextTable*>(child)) {
            Span s;
            // Both positions lie inside the frame; one step outwards on each side takes in the
            // frame's own boundary characters, so that the table itself is removed and not just
            // its contents.
            s.start = child->firstPosition() - 1;
            s.end = child->lastPosition() + 1;
            s.name = name;
            s.table = true;
            spans.append(s);
            // The table is replaced as a whole, so frames within it are not collected on their
            // own.
            continue;
        }
        collectTables(child, spans);
    }
}

// Finds everything to be replaced, text and pictures by their fragments, tables by their frames,
// and returns it last first.
QList<Span> collectSpans(QTextDocument& doc)
{
    QList<Span> spans;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QString name = fieldNameOf(f.charFormat());
            if (name.isEmpty())
                continue;
            // A field whose parts are formatted differently comes as several fragments. Parts at
            // 10 to 14 and 14 to 18 with one name become a single span 10 to 18, which keeps the
            // format of the first part. Two fields of the same name with nothing between them are
            // joined too.
            if (!spans.isEmpty() && !spans.last().table && spans.last().name == name && spans.last().end == f.position()) {
                spans.last().end = f.position() + f.length();
                continue;
            }
            spans.append({f.position(), f.position() + f.length(), name, f.charFormat(), false});
        }
    }
    collectTables(doc.rootFrame(), spans);
    // The tables were appended after all the text, so the order of the document has to be restored
    // before neighbours can be compared.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    // Several tables of one value follow each other with at most an empty
    // paragraph between them: they are replaced together.
    QList<Span> joined;
    for (const Span& s : spans) {
        if (!joined.isEmpty() && s.table && joined.last().table && joined.last().name == s.name
            && s.start <= joined.last().end + 1) {
            // With tables at 20 to 40 and 41 to 60, the second starts within one position of the
            // first's end, and the joined span is 20 to 60.
            joined.last().end = std::max(joined.last().end, s.end);
            continue;
        }
        joined.append(s);
    }
    // Replacing from the end keeps the remaining positions valid: a longer value at 50 does not
    // move a field at 10.
    std::reverse(joined.begin(), joined.end());
    return joined;
}

QTextCharFormat markedFormat(QTextCharFormat base, const QString& name)
{
    // The field showed as a link while it was a field; its value reads as the
    // text around it. A colour or underline of the user's own stays.
    if (base.fontUnderline() && base.foreground().color() == QGuiApplication::palette().color(QPalette::Link)) {
        base.clearForeground();
        base.setFontUnderline(false);
    }
    // The anchor is kept beside the property because HTML made from the document carries the
    // anchor but not user properties. It lets a stored letter be merged again, and rewriteTags
    // finds the fields by it.
    base.setAnchor(true);
    base.setAnchorHref(fieldScheme() + name);
    base.setProperty(FieldProperty, name);
    base.clearProperty(PictureNameProperty);
    return base;
}

// A line separator breaks the line without starting a new paragraph, so a value of several lines
// remains one unbroken span. The pair "\r\n" is replaced first, otherwise it would give two
// breaks.
QString withLineSeparators(QString text)
{
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return text;
}

bool isWebAddress(const QString& url)
{
    const QUrl u(url, QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && !u.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void insertText(QTextCursor& c, const QString& text, const QTextCharFormat& format)
{
    c.insertText(text.isEmpty() ? QString(EmptyValue) : withLineSeparators(text), format);
}

// Registers the picture with the document; null when it cannot be read.
QString pictureResource(QTextDocument& doc, const QByteArray& jpeg, QImage* out)
{
    QImage image;
    if (!image.loadFromData(jpeg))
        return {};
    // The data URL holds the whole picture and is also its resource name. It has the form
    // SetDocumentHtml looks for, so the picture can be registered again when the stored letter is
    // loaded.
    const QString source = QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(jpeg.toBase64());
    doc.addResource(QTextDocument::ImageResource, QUrl(source), image);
    if (out)
        *out = image;
    return source;
}

// The text of a table takes the font of the field it stands for; nothing else
// of the field's format (its anchor above all) goes into the cells.
QTextCharFormat cellFormat(const QTextCharFormat& field)
{
    QTextCharFormat f;
    // Only properties the field really sets are copied; otherwise the cells use the document's
    // defaults.
    if (field.hasProperty(QTextFormat::FontFamilies))
        f.setFontFamilies(field.fontFamilies().toStringList());
    if (field.hasProperty(QTextFormat::FontPointSize))
        f.setFontPointSize(field.fontPointSize());
    return f;
}

// Writes a cell's paragraphs one below the other, moving only its own copy of the cursor. The
// first uses the paragraph the cell already has, so no blank line stands above it.
void insertParagraphs(QTextDocument& doc, QTextCursor c, const MergeCell& cell, const QTextCharFormat& base)
{
    bool first = true;
    for (const MergeParagraph& p : cell) {
        if (!first)
            c.insertBlock();
        first = false;
        QTextCharFormat f = base;
        f.setFontWeight(p.bold ? QFont::Bold : QFont::Normal);
        if (isWebAddress(p.url)) {
            f.setAnchor(true);
            f.setAnchorHref(p.url);
            if (p.jpeg.isEmpty()) {
                f.setForeground(QColor(0, 0, 255));
                f.setFontUnderline(true);
            }
        }
        if (!p.jpeg.isEmpty()) {
            QImage image;
            const QString source = pictureResource(doc, p.jpeg, &image);
            // A picture that cannot be read is passed over here, while insertValue throws for one
            // that is the whole value of a field.
            if (source.isEmpty())
                continue;
            QTextImageFormat img;
            img.merge(f);
            img.setName(source);
            img.setWidth(image.width());
            img.setHeight(image.height());
            c.insertImage(img);
            continue;
        }
        c.insertText(withLineSeparators(p.text), f);
    }
}

// Builds the table at the cursor in the order header, plain rows, rich rows, and leaves the cursor
// behind it. At least one row is needed, as Qt creates no table of zero rows.
void insertTable(QTextDocument& doc, QTextCursor& c, const MergeTable& t, const QString& name, const QTextCharFormat& base)
{
    // Widths or header, whichever has more entries, set the columns. With 3 widths, 2 header
    // names, 4 plain and 2 rich rows the table is 3 by 7; the third header cell stays empty, and
    // values beyond the third column are not shown.
    const int columns = int(std::max<qsizetype>(t.widths.size(), std::max<qsizetype>(t.header.size(), 1)));
    const int rows = int(t.rows.size() + t.richRows.size()) + (t.header.isEmpty() ? 0 : 1);
    QTextTableFormat tf;
    tf.setBorder(1);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tf.setBorderBrush(Qt::black);
    tf.setBorderCollapse(true);
    tf.setCellPadding(3);
    tf.setCellSpacing(0);
    tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    QList<QTextLength> widths;
    // A column without a width of its own gets an equal share: with no widths and 4 columns, 25
    // each.
    for (int i = 0; i < columns; ++i)
        widths.append(QTextLength(QTextLength::PercentageLength, i < t.widths.size() ? t.widths.at(i) : 100.0 / columns));
    tf.setColumnWidthConstraints(widths);
    // This mark on the frame is what collectTables looks for in the next merge.
    tf.setProperty(FieldProperty, name);
    QTextTable* table = c.insertTable(rows, columns, tf);
    // The header's grey at 30 % over white paper.
    const int shade = 255 - (255 - 128) * MergeTableHeaderShade / 100;
    int row = 0;
    if (!t.header.isEmpty()) {
        for (int col = 0; col < columns; ++col) {
            QTextTableCell cell = table->cellAt(0, col);
            QTextTableCellFormat cf = cell.format().toTableCellFormat();
            // The shade works out as 255 - 127 * 30 / 100 = 255 - 38 = 217, the integer division
            // cutting 38.1.
            cf.setBackground(QColor(shade, shade, shade));
            cell.setFormat(cf);
            QTextCharFormat bold = base;
            bold.setFontWeight(QFont::Bold);
            cell.firstCursorPosition().insertText(t.header.value(col), bold);
        }
        row = 1;
    }
    for (const QStringList& values : t.rows) {
        for (int col = 0; col < columns; ++col)
            table->cellAt(row, col).firstCursorPosition().insertText(withLineSeparators(values.value(col)), base);
        ++row;
    }
    for (int r = 0; r < t.richRows.size(); ++r, ++row) {
        // A list of shades shorter than the rows yields an invalid colour here, which leaves the
        // row without background.
        const QColor shade = t.richShades.value(r);
        for (int col = 0; col < columns; ++col) {
            QTextTableCell cell = table->cellAt(row, col);
            if (shade.isValid()) {
                QTextTableCellFormat cf = cell.format().toTableCellFormat();
                cf.setBackground(shade);
                cell.setFormat(cf);
            }
            insertParagraphs(doc, cell.firstCursorPosition(), t.richRows.at(r).value(col), base);
        }
    }
    // Steps out of the last cell to the position after the table, so that the next of several
    // tables follows this one and does not land inside it.
    c = table->lastCursorPosition();
    c.movePosition(QTextCursor::NextCharacter);
}

// Inserts one value at the cursor, where the field's old content has just been removed. Text,
// links and pictures carry the mark in their character format, tables on their frame. An empty
// text, fragment, table or list of tables leaves the invisible placeholder, since a field with
// nothing in the text could not be found again.
void insertValue(QTextDocument& doc, QTextCursor& c, const MergeValue& v, const Span& span)
{
    QTextCharFormat base = span.format;
    base.clearProperty(QTextFormat::ObjectType);
    if (base.isImageFormat())
        base = QTextCharFormat();
    const QTextCharFormat marked = markedFormat(base, span.name);
    switch (v.kind) {
    case MergeValue::Kind::Text:
        insertText(c, v.text, marked);
        return;
    case MergeValue::Kind::Link: {
        if (!isWebAddress(v.url)) {
            insertText(c, v.text, marked);
            return;
        }
        QTextCharFormat link = marked;
        // Only the address is replaced; the field's name stays in the mark, where fieldNameOf
        // finds it.
        link.setAnchorHref(v.url);
        link.setForeground(QColor(0, 0, 255));
        link.setFontUnderline(true);
        insertText(c, v.text.isEmpty() ? v.url : v.text, link);
        return;
    }
    case MergeValue::Kind::Fragment: {
        // Remembers where the fragment begins, because inserting it moves the cursor to its end;
        // the range between is then marked.
        const int from = c.position();
        if (v.html.isEmpty()) {
            insertText(c, QString(), marked);
            return;
        }
        c.insertFragment(QTextDocumentFragment::fromHtml(v.html, &doc));
        QTextCursor range(&doc);
        range.setPosition(from);
        range.setPosition(c.position(), QTextCursor::KeepAnchor);
        QTextCharFormat mark;
        mark.setAnchor(true);
        mark.setAnchorHref(fieldScheme() + span.name);
        mark.setProperty(FieldProperty, span.name);
        // Merging adds the mark to the formats already there, so bold, fonts and colours of the
        // fragment remain.
        range.mergeCharFormat(mark);
        return;
    }
    case MergeValue::Kind::Picture: {
        QImage image;
        const QString source = pictureResource(doc, v.jpeg, &image);
        if (source.isEmpty())
            throw std::runtime_error(QStringLiteral("The picture for the merge field \"%1\" cannot be read.")
                                         .arg(span.name).toStdString());
        QTextImageFormat img;
        img.merge(marked);
        img.setName(source);
        img.setWidth(image.width());
        img.setHeight(image.height());
        if (!v.name.isEmpty())
            img.setProperty(PictureNameProperty, v.name);
        c.insertImage(img);
        return;
    }
    case MergeValue::Kind::Table:
        if (v.table.rows.isEmpty() && v.table.richRows.isEmpty() && v.table.header.isEmpty()) {
            insertText(c, QString(), marked);
            return;
        }
        insertTable(doc, c, v.table, span.name, cellFormat(span.format));
        return;
    case MergeValue::Kind::Tables:
        if (v.tables.isEmpty()) {
            insertText(c, QString(), marked);
            return;
        }
        for (const MergeTable& t : v.tables)
            insertTable(doc, c, t, span.name, cellFormat(span.format));
        return;
    }
}

} // namespace

// All spans are collected before the first change. The handler is asked once per span, last field
// first, so a name used three times is asked for three times, and it should not depend on the
// order of the text. The edit block makes the whole merge one step for undo.
int MergeLetter(QTextDocument& doc, const MergeHandler& handler)
{
    const QList<Span> spans = collectSpans(doc);
    QTextCursor c(&doc);
    c.beginEditBlock();
    for (const Span& span : spans) {
        const MergeValue value = handler(span.name);
        c.setPosition(span.start);
        c.setPosition(span.end, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        // Only text from the start position onwards was removed, so that position still marks the
        // place for the value.
        c.setPosition(span.start);
        insertValue(doc, c, value, span);
    }
    c.endEditBlock();
    return int(spans.size());
}

namespace {

// Takes the merge fields' anchors out of stored HTML, their texts staying
// exactly as shown, and the pictures too when asked. images receives the
// number of pictures removed.
QString rewriteTags(const QString& html, bool dropImages, int* images)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression image(QStringLiteral("^</?img\\b"), QRegularExpression::CaseInsensitiveOption);
    // The word boundary keeps longer tag names such as abbr from passing as an anchor.
    static const QRegularExpression anchorOpen(QStringLiteral("^<a\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression anchorClose(QStringLiteral("^</a\\s*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fieldLink(QStringLiteral("href\\s*=\\s*[\"']mergefield:"),
                                              QRegularExpression::CaseInsensitiveOption);
    int removed = 0;
    QString out;
    qsizetype from = 0;
    // Anchors open at this point, each marked whether it is a merge field, so
    // that only a field's closing tag is dropped with it.
    QList<bool> anchors;
    auto it = tag.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Text between two tags is copied as it stands; from is the end of the last tag handled.
        out += html.mid(from, m.capturedStart(0) - from);
        from = m.capturedEnd(0);
        const QString t = m.captured(0);
        if (dropImages && image.match(t).hasMatch()) {
            if (!t.startsWith(QLatin1String("</")))
                ++removed;
            continue;
        }
        // A field's anchor puts true on the list and is left out; a web link puts false and is
        // kept. The closing tag takes the last entry off and shares its fate. A closing tag with
        // no open anchor is copied.
        if (anchorOpen.match(t).hasMatch()) {
            const bool field = fieldLink.match(t).hasMatch();
            anchors.append(field);
            if (field)
                continue;
        } else if (anchorClose.match(t).hasMatch() && !anchors.isEmpty()) {
            if (anchors.takeLast())
                continue;
        }
        out += t;
    }
    // The rest after the last tag, or the whole text when it has no tags.
    out += html.mid(from);
    if (images)
        *images = removed;
    return out;
}

} // namespace

// Values inserted as web links keep their links, as only mergefield: anchors are taken out. Every
// zero-width space goes, not only those a merge put in.
QString LetterWithoutMergeFields(const QString& html)
{
    QString out = rewriteTags(html, false, nullptr);
    out.remove(EmptyValue);
    return out;
}

QString StripLetterImages(const QString& html, int* images)
{
    int removed = 0;
    const QString out = rewriteTags(html, true, &removed);
    if (images)
        *images = removed;
    // Without pictures the original goes back, so its merge field anchors are still there.
    return removed > 0 ? out : html;
}

// Unlike StripLetterImages, it takes out fields and placeholders even when the letter has no
// picture.
QString LetterWithoutImages(const QString& html)
{
    QString out = rewriteTags(html, true, nullptr);
    out.remove(EmptyValue);
    return out;
}

} // namespace hlm
