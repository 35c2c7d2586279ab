#include "shell/common/LetterTextEdit.h"

#include "platform/system/Desktop.h"
#include "platform/text/LetterDocument.h"

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QTextFrame>
#include <QUrl>

#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextTable>

namespace hlm {

namespace {

QString fieldHref(const QTextCharFormat& f)
{
    const QString href = f.anchorHref();
    return f.isAnchor() && href.startsWith(QLatin1String(MergeFieldScheme)) ? href : QString();
}

// The plain format to go on typing with after a field.
QTextCharFormat withoutAnchor(QTextCharFormat f)
{
    f.setAnchor(false);
    f.setAnchorHref(QString());
    f.clearProperty(QTextFormat::AnchorName);
    f.clearForeground();
    f.setFontUnderline(false);
    return f;
}

} // namespace

bool MergeFieldSpanAt(const QTextDocument& doc, int pos, int* start, int* end)
{
    const QTextBlock block = doc.findBlock(pos);
    if (!block.isValid())
        return false;
    // The fragments of one field share its link; neighbouring fragments with the
    // same link belong to the same field.
    QList<QTextFragment> fragments;
    for (auto it = block.begin(); !it.atEnd(); ++it)
        fragments.append(it.fragment());
    for (int i = 0; i < fragments.size(); ++i) {
        const QTextFragment& f = fragments.at(i);
        if (pos < f.position() || pos >= f.position() + f.length())
            continue;
        const QString href = fieldHref(f.charFormat());
        if (href.isEmpty())
            return false;
        int first = i, last = i;
        while (first > 0 && fieldHref(fragments.at(first - 1).charFormat()) == href)
            --first;
        while (last + 1 < fragments.size() && fieldHref(fragments.at(last + 1).charFormat()) == href)
            ++last;
        if (start)
            *start = fragments.at(first).position();
        if (end)
            *end = fragments.at(last).position() + fragments.at(last).length();
        return true;
    }
    return false;
}

void InsertMergeField(QTextCursor& cursor, const QString& name)
{
    cursor.beginEditBlock();
    int s = 0, e = 0;
    if (!cursor.hasSelection() && cursor.position() > 0 && MergeFieldSpanAt(*cursor.document(), cursor.position(), &s, &e)
        && s < cursor.position())
        cursor.setPosition(e);
    const QTextCharFormat plain = withoutAnchor(cursor.charFormat());
    cursor.insertHtml(MergeFieldHtml(name));
    cursor.setCharFormat(plain);
    cursor.endEditBlock();
}

QMimeData* FieldLabelMimeData(const QString& caption)
{
    auto* data = new QMimeData;
    data->setData(QLatin1String(FieldLabelMimeType), caption.toUtf8());
    data->setText(caption);
    return data;
}

TLetterTextEdit::TLetterTextEdit(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

void TLetterTextEdit::insertMergeField(const QString& name)
{
    QTextCursor c = textCursor();
    InsertMergeField(c, name);
    setTextCursor(c);
    setCurrentCharFormat(withoutAnchor(currentCharFormat()));
}

void TLetterTextEdit::keepFieldsWhole()
{
    QTextCursor c = textCursor();
    const QTextDocument& doc = *document();
    int s = 0, e = 0;
    if (c.hasSelection()) {
        int from = c.selectionStart(), to = c.selectionEnd();
        if (MergeFieldSpanAt(doc, from, &s, &e))
            from = s;
        if (to > 0 && MergeFieldSpanAt(doc, to - 1, &s, &e))
            to = e;
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
    } else if (MergeFieldSpanAt(doc, c.position(), &s, &e) && s < c.position()) {
        c.setPosition(e);
    }
    setTextCursor(c);
}

void TLetterTextEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
        setOverwriteMode(!overwriteMode());
        emit overwriteModeChanged(overwriteMode());
        return;
    }
    QTextCursor c = textCursor();
    const QTextDocument& doc = *document();
    int s = 0, e = 0;
    if (!isReadOnly() && !c.hasSelection()
        && (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) && event->modifiers() == Qt::NoModifier) {
        const int at = event->key() == Qt::Key_Backspace ? c.position() - 1 : c.position();
        if (at >= 0 && MergeFieldSpanAt(doc, at, &s, &e)) {
            c.setPosition(s);
            c.setPosition(e, QTextCursor::KeepAnchor);
            c.removeSelectedText();
            setTextCursor(c);
            return;
        }
    }
    const QString text = event->text();
    const bool typing = !text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    const bool changing = typing || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete
                          || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Tab;
    if (!isReadOnly() && changing) {
        keepFieldsWhole();
        // Right after a field the cursor would take the field's link: type plain text.
        if (!fieldHref(textCursor().charFormat()).isEmpty())
            setCurrentCharFormat(withoutAnchor(textCursor().charFormat()));
    }
    QTextEdit::keyPressEvent(event);
    if (m_capitalise && typing && !isReadOnly())
        capitaliseParagraphStart();
}

void TLetterTextEdit::capitaliseParagraphStart()
{
    const QTextBlock block = textCursor().block();
    const QString text = block.text();
    if (text.isEmpty() || text.at(0) < QLatin1Char('a') || text.at(0) > QLatin1Char('z'))
        return;
    if (MergeFieldSpanAt(*document(), block.position(), nullptr, nullptr))
        return;
    QTextCursor c(block);
    c.joinPreviousEditBlock();
    c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    c.insertText(text.left(1).toUpper());
    c.endEditBlock();
}

void TLetterTextEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)
        && followLinkAt(event->position().toPoint())) {
        event->accept();
        return;
    }
    QTextEdit::mouseReleaseEvent(event);
}

bool TLetterTextEdit::followLinkAt(const QPoint& at)
{
    const QUrl url(anchorAt(at));
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return false;
    m_visited.insert(url.toString());
    showVisited();
    emit linkFollowed(url);
    OpenDesktopUrl(url);
    return true;
}

void TLetterTextEdit::showVisited()
{
    // Drawn over the text, never written into the letter.
    QList<QTextEdit::ExtraSelection> marks;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().isAnchor() || !m_visited.contains(QUrl(f.charFormat().anchorHref()).toString()))
                continue;
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(document());
            mark.cursor.setPosition(f.position());
            mark.cursor.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
            mark.format.setForeground(QColor(0, 128, 0));
            marks.append(mark);
        }
    }
    setExtraSelections(marks);
}

bool TLetterTextEdit::insertLink(const QString& address, const QString& shown)
{
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return false;
    keepFieldsWhole();
    QTextCursor c = textCursor();
    const QString text = !shown.isEmpty() ? shown : c.hasSelection() ? c.selectedText() : url.toString();
    const QTextCharFormat plain = withoutAnchor(c.charFormat());
    c.beginEditBlock();
    c.insertHtml(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toString().toHtmlEscaped(), text.toHtmlEscaped()));
    c.setCharFormat(plain);
    c.endEditBlock();
    setTextCursor(c);
    return true;
}

namespace {

// The picture character at or just before the cursor, selected; null when none.
QTextCursor pictureAt(const QTextCursor& at)
{
    for (int pos : {at.position(), at.position() - 1}) {
        if (pos < 0)
            continue;
        QTextCursor c(at.document());
        c.setPosition(pos);
        c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        if (c.charFormat().isImageFormat() && c.selectedText() == QString(QChar::ObjectReplacementCharacter))
            return c;
    }
    return {};
}

const int PictureFrameProperty = QTextFormat::UserProperty + 1;

} // namespace

bool TLetterTextEdit::setImageWrap(ImageWrap wrap)
{
    QTextCursor c = pictureAt(textCursor());
    if (c.isNull()) {
        QApplication::beep();
        return false;
    }
    const QTextImageFormat picture = c.charFormat().toImageFormat();
    QTextFrame* frame = c.currentFrame();
    const bool floating = frame && frame->frameFormat().property(PictureFrameProperty).toBool();
    c.beginEditBlock();
    if (floating && wrap != ImageWrap::Off) {
        QTextFrameFormat f = frame->frameFormat();
        f.setPosition(wrap == ImageWrap::Left ? QTextFrameFormat::FloatLeft : QTextFrameFormat::FloatRight);
        frame->setFrameFormat(f);
    } else if (floating) {
        // Back into the line, where the frame stood.
        QTextCursor whole(document());
        whole.setPosition(frame->firstPosition() - 1);
        whole.setPosition(frame->lastPosition() + 1, QTextCursor::KeepAnchor);
        whole.removeSelectedText();
        whole.insertImage(picture);
        c = whole;
    } else if (wrap != ImageWrap::Off) {
        c.removeSelectedText();
        QTextFrameFormat f;
        f.setPosition(wrap == ImageWrap::Left ? QTextFrameFormat::FloatLeft : QTextFrameFormat::FloatRight);
        f.setBorder(0);
        f.setMargin(4);
        f.setProperty(PictureFrameProperty, true);
        c.insertFrame(f);
        c.insertImage(picture);
    }
    c.endEditBlock();
    setTextCursor(c);
    return true;
}

namespace {

const int BorderBoxProperty = QTextFormat::UserProperty + 2;

QTextTable* borderBoxAt(const QTextCursor& c)
{
    QTextTable* t = c.currentTable();
    return t && t->format().property(BorderBoxProperty).toBool() ? t : nullptr;
}

qreal sideWidth(const QTextTableCellFormat& f, TLetterTextEdit::BorderSide side)
{
    switch (side) {
    case TLetterTextEdit::BorderSide::Top: return f.topBorder();
    case TLetterTextEdit::BorderSide::Bottom: return f.bottomBorder();
    case TLetterTextEdit::BorderSide::Left: return f.leftBorder();
    case TLetterTextEdit::BorderSide::Right: return f.rightBorder();
    }
    return 0;
}

void setSide(QTextTableCellFormat& f, TLetterTextEdit::BorderSide side, qreal width)
{
    const auto style = width > 0 ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None;
    switch (side) {
    case TLetterTextEdit::BorderSide::Top: f.setTopBorder(width); f.setTopBorderStyle(style); f.setTopBorderBrush(Qt::black); break;
    case TLetterTextEdit::BorderSide::Bottom: f.setBottomBorder(width); f.setBottomBorderStyle(style); f.setBottomBorderBrush(Qt::black); break;
    case TLetterTextEdit::BorderSide::Left: f.setLeftBorder(width); f.setLeftBorderStyle(style); f.setLeftBorderBrush(Qt::black); break;
    case TLetterTextEdit::BorderSide::Right: f.setRightBorder(width); f.setRightBorderStyle(style); f.setRightBorderBrush(Qt::black); break;
    }
}

} // namespace

bool TLetterTextEdit::hasParagraphBorder(BorderSide side) const
{
    QTextTable* box = borderBoxAt(textCursor());
    return box && sideWidth(box->cellAt(0, 0).format().toTableCellFormat(), side) > 0;
}

void TLetterTextEdit::toggleParagraphBorder(BorderSide side)
{
    QTextCursor c = textCursor();
    c.beginEditBlock();
    QTextTable* box = borderBoxAt(c);
    if (!box) {
        // The paragraph moves into a table of one cell with no borders of its own.
        QTextCursor para = c;
        para.movePosition(QTextCursor::StartOfBlock);
        para.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        const QTextDocumentFragment content = para.selection();
        para.removeSelectedText();
        QTextTableFormat tf;
        tf.setBorder(0);
        tf.setBorderCollapse(true);
        tf.setCellSpacing(0);
        tf.setCellPadding(4);
        tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        tf.setProperty(BorderBoxProperty, true);
        box = para.insertTable(1, 1, tf);
        QTextCursor inside = box->cellAt(0, 0).firstCursorPosition();
        inside.insertFragment(content);
        c = inside;
    }
    QTextTableCell cell = box->cellAt(0, 0);
    QTextTableCellFormat f = cell.format().toTableCellFormat();
    setSide(f, side, sideWidth(f, side) > 0 ? 0 : 1);
    cell.setFormat(f);
    c.endEditBlock();
    setTextCursor(c);
}

QList<qreal> TLetterTextEdit::tabStops() const
{
    QList<qreal> out;
    for (const QTextOption::Tab& t : textCursor().blockFormat().tabPositions())
        out << t.position;
    return out;
}

void TLetterTextEdit::setTabStops(const QList<qreal>& positions)
{
    QList<QTextOption::Tab> tabs;
    QList<qreal> sorted = positions;
    std::sort(sorted.begin(), sorted.end());
    for (qreal p : sorted)
        tabs << QTextOption::Tab(p, QTextOption::LeftTab);
    QTextCursor c = textCursor();
    QTextBlockFormat f;
    f.setTabPositions(tabs);
    c.mergeBlockFormat(f);
}

bool TLetterTextEdit::insertTextBox()
{
    QTextCursor c = textCursor();
    // The body is the document's own frame and its tables' cells; a box is no place for another.
    for (QTextFrame* f = c.currentFrame(); f && f != document()->rootFrame(); f = f->parentFrame()) {
        if (!qobject_cast<QTextTable*>(f)) {
            QApplication::beep();
            return false;
        }
    }
    constexpr double PixelsPerTwip = 96.0 / 1440.0;
    QTextFrameFormat box;
    box.setPosition(QTextFrameFormat::FloatLeft);
    box.setLeftMargin(1440 * PixelsPerTwip);
    box.setWidth(3000 * PixelsPerTwip);
    box.setHeight(1000 * PixelsPerTwip);
    box.setBorder(1.33); // 1 point
    box.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    box.setPadding(4);
    box.setProperty(QTextFormat::UserProperty, QStringLiteral("_AUTO_%1").arg(QDateTime::currentMSecsSinceEpoch()));
    c.beginEditBlock();
    c.insertFrame(box);
    c.insertText(QStringLiteral("Put any text here!"));
    c.endEditBlock();
    c.movePosition(QTextCursor::StartOfBlock);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    setTextCursor(c);
    return true;
}

bool TLetterTextEdit::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasFormat(QLatin1String(FieldLabelMimeType)) || QTextEdit::canInsertFromMimeData(source);
}

void TLetterTextEdit::insertFromMimeData(const QMimeData* source)
{
    keepFieldsWhole();
    if (source->hasFormat(QLatin1String(FieldLabelMimeType))) {
        const QString name = QString::fromUtf8(source->data(QLatin1String(FieldLabelMimeType))).trimmed();
        if (!name.isEmpty())
            insertMergeField(name);
        return;
    }
    QTextEdit::insertFromMimeData(source);
}

void TLetterTextEdit::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(QLatin1String(FieldLabelMimeType)) && !isReadOnly()) {
        setTextCursor(cursorForPosition(event->position().toPoint()));
        event->acceptProposedAction();
        return;
    }
    QTextEdit::dragMoveEvent(event);
}

bool TLetterTextEdit::dropFieldLabel(const QMimeData* data, const QPoint& at)
{
    if (!data->hasFormat(QLatin1String(FieldLabelMimeType)) || isReadOnly())
        return false;
    // The cursor goes under the pointer; the field goes there.
    setTextCursor(cursorForPosition(at));
    insertFromMimeData(data);
    return true;
}

void TLetterTextEdit::dropEvent(QDropEvent* event)
{
    if (dropFieldLabel(event->mimeData(), event->position().toPoint())) {
        event->acceptProposedAction();
        return;
    }
    QTextEdit::dropEvent(event);
}

} // namespace hlm
