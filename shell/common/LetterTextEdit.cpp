/*
 * Edits letters in which a merge field is a run of text carrying a link whose address starts with
 * MergeFieldScheme; no separate field object exists, so a field's extent is worked out from the
 * fragments' links whenever it is needed. Key presses and inserted MIME data pass through
 * keepFieldsWhole before the base editor changes the text, so edits start and end at field
 * borders. Web links use the same kind of anchor and the same span search with a different test.
 * The addresses followed are kept in m_visited, from which showVisited rebuilds the green marks.
 */
#include "shell/common/LetterTextEdit.h"

#include "platform/system/Desktop.h"
#include "platform/text/LetterDocument.h"
#include "platform/widgets/HWMisc.h"

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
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

// An empty result means "not a field"; callers test for that rather than for a flag.
QString fieldHref(const QTextCharFormat& f)
{
    const QString href = f.anchorHref();
    return f.isAnchor() && href.startsWith(QLatin1String(MergeFieldScheme)) ? href : QString();
}

// QUrl lower-cases the scheme, so an address typed with "HTTP" passes too.
bool isWebAddress(const QUrl& url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// The plain format to go on typing with after a field.
QTextCharFormat withoutAnchor(QTextCharFormat f)
{
    // The look goes together with the link: colour and underline are cleared as well, or text
    // typed on would still look like a field. Font, size and weight stay.
    f.setAnchor(false);
    f.setAnchorHref(QString());
    f.clearProperty(QTextFormat::AnchorName);
    f.clearForeground();
    f.setFontUnderline(false);
    return f;
}

} // namespace

namespace {

// The run of neighbouring fragments around pos whose link hrefOf tells is
// the same, non-empty one.
template <typename HrefOf>
bool anchorSpanAt(const QTextDocument& doc, int pos, int* start, int* end, HrefOf hrefOf)
{
    // The search stays inside one paragraph, so a span never crosses a paragraph break.
    const QTextBlock block = doc.findBlock(pos);
    if (!block.isValid())
        return false;
    QList<QTextFragment> fragments;
    for (auto it = block.begin(); !it.atEnd(); ++it)
        fragments.append(it.fragment());
    for (int i = 0; i < fragments.size(); ++i) {
        const QTextFragment& f = fragments.at(i);
        // Ranges are half-open: a fragment at 10 of length 5 holds 10 to 14, and position 15
        // belongs to the next one.
        if (pos < f.position() || pos >= f.position() + f.length())
            continue;
        const QString href = hrefOf(f.charFormat());
        if (href.isEmpty())
            return false;
        // Formatting part of a field splits it into several fragments, so the run grows both ways
        // while the link is equal. With fragments [10, 14) and [14, 18) sharing a link, position
        // 15 gives start 10 and end 18.
        int first = i, last = i;
        while (first > 0 && hrefOf(fragments.at(first - 1).charFormat()) == href)
            --first;
        while (last + 1 < fragments.size() && hrefOf(fragments.at(last + 1).charFormat()) == href)
            ++last;
        if (start)
            *start = fragments.at(first).position();
        if (end)
            *end = fragments.at(last).position() + fragments.at(last).length();
        return true;
    }
    // Reached when no fragment holds pos, as in an empty paragraph or at the paragraph's end.
    return false;
}

// The counterpart of fieldHref for anchorSpanAt: fields give an empty string here, so a link edit
// can't spread into a neighbouring field.
QString webHref(const QTextCharFormat& f)
{
    return f.isAnchor() && fieldHref(f).isEmpty() ? f.anchorHref() : QString();
}

} // namespace

// The fragments of one field share its link; neighbouring fragments with the
// same link belong to the same field.
bool MergeFieldSpanAt(const QTextDocument& doc, int pos, int* start, int* end)
{
    return anchorSpanAt(doc, pos, start, end, fieldHref);
}

void InsertMergeField(QTextCursor& cursor, const QString& name)
{
    // The edit block makes the insertion a single undo step.
    cursor.beginEditBlock();
    int s = 0, e = 0;
    // Moves out only from strictly inside a field. With a field at [10, 18), position 14 goes to
    // 18, while 10 stays, since inserting in front of the field doesn't cut it.
    if (!cursor.hasSelection() && cursor.position() > 0 && MergeFieldSpanAt(*cursor.document(), cursor.position(), &s, &e)
        && s < cursor.position())
        cursor.setPosition(e);
    // Taken before the insertion, because afterwards the cursor would stand behind the new field
    // and carry its link.
    const QTextCharFormat plain = withoutAnchor(cursor.charFormat());
    cursor.insertHtml(MergeFieldHtml(name));
    cursor.setCharFormat(plain);
    cursor.endEditBlock();
}

// The caption travels twice: under the label type, which the letter view turns into a field, and
// as plain text for other targets. The object has no parent, so the caller must hand it on or
// delete it.
QMimeData* FieldLabelMimeData(const QString& caption)
{
    auto* data = new QMimeData;
    data->setData(QLatin1String(FieldLabelMimeType), caption.toUtf8());
    data->setText(caption);
    return data;
}

TLetterTextEdit::TLetterTextEdit(QWidget* parent) : TRichTextEdit(parent)
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

void TLetterTextEdit::insertMergeField(const QString& name)
{
    // textCursor() returns a copy, so the moved cursor has to be put back with setTextCursor.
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
        // The end is exclusive, so the last selected character is at to - 1. With a field at [10,
        // 18), a selection 5 to 12 becomes 5 to 18, but 5 to 10 stays as it is, because 9 lies
        // outside the field.
        if (to > 0 && MergeFieldSpanAt(doc, to - 1, &s, &e))
            to = e;
        // The selection is rebuilt from front to back, so one made backwards ends with its cursor
        // at the end.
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
        // Backspace looks at the character before the cursor, Delete at the one after. With a
        // field at [10, 18), Backspace at 18 tests 17 and Delete at 10 tests 10; both remove 10 to
        // 18. At the start of the document Backspace gives -1, which is left to the base class.
        const int at = event->key() == Qt::Key_Backspace ? c.position() - 1 : c.position();
        if (at >= 0 && MergeFieldSpanAt(doc, at, &s, &e)) {
            c.setPosition(s);
            c.setPosition(e, QTextCursor::KeepAnchor);
            c.removeSelectedText();
            setTextCursor(c);
            // The key is used up here; passing it on would delete one more character.
            return;
        }
    }
    const QString text = event->text();
    // Arrow keys and shortcuts such as Ctrl+C don't count as changes, so they neither move the
    // cursor out of a field nor widen the selection.
    const bool typing = !text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    const bool changing = typing || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete
                          || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Tab;
    if (!isReadOnly() && changing) {
        keepFieldsWhole();
        // Right after a field the cursor would take the field's link: type plain text.
        if (!fieldHref(textCursor().charFormat()).isEmpty())
            setCurrentCharFormat(withoutAnchor(textCursor().charFormat()));
    }
    TRichTextEdit::keyPressEvent(event);
}

bool TLetterTextEdit::keepsCase(int pos) const
{
    // The null pointers ask just whether the character is in a field, not where the field lies.
    return MergeFieldSpanAt(*document(), pos, nullptr, nullptr);
}

void TLetterTextEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // followLinkAt acts as well as tests, so it stands last, behind the button and Ctrl checks.
    // When it follows nothing, the release goes to the base class.
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)
        && followLinkAt(event->position().toPoint())) {
        event->accept();
        return;
    }
    TRichTextEdit::mouseReleaseEvent(event);
}

bool TLetterTextEdit::followLinkAt(const QPoint& at)
{
    const QUrl url(anchorAt(at));
    if (!isWebAddress(url))
        return false;
    // Stored in QUrl's own spelling, the form showVisited compares with.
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
            // The link's address takes the same way through QUrl as the stored one, so differences
            // such as an upper-case host name don't hide a visited link.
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
    // This replaces the editor's whole list of extra selections, so marks set from elsewhere would
    // be lost here.
    setExtraSelections(marks);
}

bool TLetterTextEdit::insertLink(const QString& address, const QString& shown)
{
    // fromUserInput completes what was typed: a bare host name gets the http scheme and so passes
    // the check.
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    if (!isWebAddress(url))
        return false;
    // Done after the address check, so that a refused address leaves cursor and selection alone.
    keepFieldsWhole();
    QTextCursor c = textCursor();
    const QString text = !shown.isEmpty() ? shown : c.hasSelection() ? c.selectedText() : url.toString();
    const QTextCharFormat plain = withoutAnchor(c.charFormat());
    c.beginEditBlock();
    // Both texts go in with one arg() call: with two chained calls, a "%2F" inside the address
    // would be taken for the second placeholder. The escaping keeps quotes and angle brackets from
    // ending the tag early.
    c.insertHtml(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toString().toHtmlEscaped(), text.toHtmlEscaped()));
    c.setCharFormat(plain);
    c.endEditBlock();
    setTextCursor(c);
    return true;
}

QString TLetterTextEdit::linkAt(const QPoint& at) const
{
    // anchorAt reports merge fields too, since they are anchors, so they are filtered out by their
    // scheme.
    const QString href = anchorAt(at);
    return href.isEmpty() || href.startsWith(QLatin1String(MergeFieldScheme)) ? QString() : href;
}

bool TLetterTextEdit::setLinkAddressAt(const QPoint& at, const QString& address)
{
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    if (linkAt(at).isEmpty() || !isWebAddress(url))
        return false;
    // The point is in viewport coordinates, hitTest wants document ones: with the view scrolled
    // down by 100, (20, 30) becomes (20, 130).
    const QPointF inDoc = QPointF(at) + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    int start = 0, end = 0;
    // An exact hit test gives -1 where there is no text, and no span is found for that.
    if (!anchorSpanAt(*document(), document()->documentLayout()->hitTest(inDoc, Qt::ExactHit), &start, &end, webHref))
        return false;
    QTextCursor c(document());
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    // The format holds nothing but the anchor properties, so merging it leaves the link's font and
    // colour as they were.
    QTextCharFormat f;
    f.setAnchor(true);
    f.setAnchorHref(url.toString());
    c.mergeCharFormat(f);
    // The new address may be a visited one, or the old one may have been, so the marks are
    // rebuilt.
    showVisited();
    return true;
}

bool TLetterTextEdit::editLinkAt(const QPoint& at)
{
    QString address = linkAt(at);
    if (address.isEmpty() || isReadOnly())
        return false;
    // Cancelling, clearing the address or leaving it unchanged all end quietly; the warning below
    // is for an address that was refused.
    if (!InputQueryDlg(this, QStringLiteral("Hyperlink"), QStringLiteral("Edit Hyperlink?"), address)
        || address.trimmed().isEmpty() || address.trimmed() == linkAt(at))
        return false;
    if (!setLinkAddressAt(at, address)) {
        ShowMessageDlg(this, QStringLiteral("Only web addresses (http or https) can be linked."), mtWarning, {mbOK});
        return false;
    }
    return true;
}

bool TLetterTextEdit::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasFormat(QLatin1String(FieldLabelMimeType)) || TRichTextEdit::canInsertFromMimeData(source);
}

void TLetterTextEdit::insertFromMimeData(const QMimeData* source)
{
    keepFieldsWhole();
    if (source->hasFormat(QLatin1String(FieldLabelMimeType))) {
        const QString name = QString::fromUtf8(source->data(QLatin1String(FieldLabelMimeType))).trimmed();
        if (!name.isEmpty())
            insertMergeField(name);
        // Returns even for a blank caption; otherwise the plain text the label also carries would
        // be inserted.
        return;
    }
    TRichTextEdit::insertFromMimeData(source);
}

void TLetterTextEdit::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(QLatin1String(FieldLabelMimeType)) && !isReadOnly()) {
        // The text cursor follows the pointer during the drag and shows where the field would
        // land.
        setTextCursor(cursorForPosition(event->position().toPoint()));
        event->acceptProposedAction();
        return;
    }
    TRichTextEdit::dragMoveEvent(event);
}

bool TLetterTextEdit::dropFieldLabel(const QMimeData* data, const QPoint& at)
{
    if (!data->hasFormat(QLatin1String(FieldLabelMimeType)) || isReadOnly())
        return false;
    // The cursor goes under the pointer; the field goes there.
    setTextCursor(cursorForPosition(at));
    // Going through insertFromMimeData applies keepFieldsWhole, so a label dropped in the middle
    // of another field lands behind it.
    insertFromMimeData(data);
    return true;
}

void TLetterTextEdit::dropEvent(QDropEvent* event)
{
    if (dropFieldLabel(event->mimeData(), event->position().toPoint())) {
        event->acceptProposedAction();
        return;
    }
    TRichTextEdit::dropEvent(event);
}

} // namespace hlm
