// The objects of the letter view: pictures and how they wrap, paragraph
// borders, tab stops, text boxes, tables, and the dialogs that edit them.
#include "shell/common/LetterTextEdit.h"

#include "platform/widgets/DialogRunner.h"
#include "shell/common/BulletsDlg.h"
#include "shell/common/ParagraphDlg.h"
#include "shell/common/TabStopsDlg.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QUrl>
#include <QDateTime>
#include <QMenu>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>

namespace hlm {

namespace {

// The picture character at or just before the cursor, selected; null when none.
QTextCursor pictureAt(const QTextCursor& at)
{
    // The character after the cursor is tried first, so between two pictures the later one wins.
    // The second try finds a picture the cursor has just passed, which is where insertImage leaves
    // it.
    for (int pos : {at.position(), at.position() - 1}) {
        if (pos < 0)
            continue;
        QTextCursor c(at.document());
        c.setPosition(pos);
        // At the end of the document the cursor cannot move, the selection stays empty and the
        // text test below fails.
        c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        if (c.charFormat().isImageFormat() && c.selectedText() == QString(QChar::ObjectReplacementCharacter))
            return c;
    }
    return {};
}

// Marks kept in the frame and table formats themselves, so they follow undo and redo. The plain
// UserProperty is taken by the text box name in insertTextBox, so these start one above it.
const int PictureFrameProperty = QTextFormat::UserProperty + 1;
const int BorderBoxProperty = QTextFormat::UserProperty + 2;

// The document's root frame has no parent and so does not count, and QTextTable is itself a kind
// of QTextFrame, so it has to be ruled out by its type.
bool isPlainFrame(const QTextFrame* f)
{
    return f && f->parentFrame() && !qobject_cast<const QTextTable*>(f);
}

// The frame that holds only this picture, so that it floats; null when the
// picture stands in the line. Marked when made; a letter read back from its
// HTML keeps the frame but not the mark, so a frame holding nothing but one
// picture counts too.
QTextFrame* pictureFrameOf(const QTextCursor& picture)
{
    QTextFrame* f = picture.currentFrame();
    if (!isPlainFrame(f))
        return nullptr;
    // A marked frame is accepted without a look at its content, so it still counts as the
    // picture's after text is typed beside the picture.
    if (f->frameFormat().property(PictureFrameProperty).toBool())
        return f;
    QTextCursor all(f->firstCursorPosition());
    all.setPosition(f->lastPosition(), QTextCursor::KeepAnchor);
    return all.selectedText() == QString(QChar::ObjectReplacementCharacter) ? f : nullptr;
}

// The text box the cursor stands in: a frame of its own that is neither a
// table nor a picture's frame.
QTextFrame* textBoxAt(const QTextCursor& c)
{
    // Walks outwards, so a cursor in a table inside a box still finds the box, and a picture
    // floating in a box gives the box around it. The root frame ends the walk.
    for (QTextFrame* f = c.currentFrame(); f && f->parentFrame(); f = f->parentFrame()) {
        if (isPlainFrame(f) && !pictureFrameOf(QTextCursor(f->firstCursorPosition())))
            return f;
    }
    return nullptr;
}

// Declared early because tableAt needs it; the body stands further down, where the unnamed
// namespace is opened again.
QTextTable* borderBoxAt(const QTextCursor& c);

// The table the cursor stands in, not a paragraph's border box.
QTextTable* tableAt(const QTextCursor& c)
{
    QTextTable* t = c.currentTable();
    return t && !borderBoxAt(c) ? t : nullptr;
}

// Only Left, Right and Alone should come here. setImageWrap settles Auto beforehand and handles
// Off without asking for a position.
QTextFrameFormat::Position positionOf(TImageWrap wrap)
{
    switch (wrap) {
    case TImageWrap::Left: return QTextFrameFormat::FloatLeft;
    case TImageWrap::Right: return QTextFrameFormat::FloatRight;
    default: return QTextFrameFormat::InFlow;
    }
}

// Shows a properties dialog on the values now; applies what it gives back on
// OK when that differs. True when applied.
template <typename Form, typename Values, typename Apply>
bool runProperties(QWidget* owner, const Values& now, Apply apply)
{
    Form form(owner, now);
    if (RunModal(form) != QDialog::Accepted)
        return false;
    const auto chosen = form.Values();
    // OK on unchanged values counts as not applied, so it leaves the document and its undo history
    // alone. The value type therefore needs a working ==.
    if (chosen == now)
        return false;
    apply(chosen);
    return true;
}

} // namespace

// The picture methods all start from the editor's own cursor, so a caller acting on a clicked
// picture must first make it current with setTextCursor.
QTextCursor TLetterTextEdit::pictureCursor() const
{
    return pictureAt(textCursor());
}

TImageWrap TLetterTextEdit::imageWrap() const
{
    const QTextCursor c = pictureCursor();
    const QTextFrame* frame = c.isNull() ? nullptr : pictureFrameOf(c);
    if (!frame)
        return ImageWrap::Off;
    // The wrap is not stored anywhere; it is read from the frame. No frame means Off, while a
    // frame that does not float means Alone.
    switch (frame->frameFormat().position()) {
    case QTextFrameFormat::FloatLeft: return ImageWrap::Left;
    case QTextFrameFormat::FloatRight: return ImageWrap::Right;
    default: return ImageWrap::Alone;
    }
}

// Three cases change the text: an existing frame only gets a new format, Off swaps the frame for
// the bare picture, and a bare picture is taken out and put back inside a new frame. Off on a bare
// picture changes nothing but still returns true; false means there was no picture at the cursor.
bool TLetterTextEdit::setImageWrap(ImageWrap wrap)
{
    QTextCursor c = pictureCursor();
    if (c.isNull()) {
        QApplication::beep();
        return false;
    }
    // Copied before any change, because two of the cases delete the picture and insert it again
    // from this format, which carries its name and size.
    const QTextImageFormat picture = c.charFormat().toImageFormat();
    QTextFrame* frame = pictureFrameOf(c);
    // Auto becomes Left or Right here and goes no further. A picture with a frame keeps its side,
    // and one standing alone goes left.
    if (wrap == ImageWrap::Auto) {
        // The side of the page nearer to where the picture stands now.
        if (frame)
            wrap = frame->frameFormat().position() == QTextFrameFormat::FloatRight ? ImageWrap::Right : ImageWrap::Left;
        else {
            QTextCursor at(c);
            at.setPosition(c.selectionStart());
            // With a text width of 600 the middle is 300, so a picture starting at 320 goes right
            // and one at 300 goes left. The text width is not positive when the text is unwrapped;
            // the viewport's then serves. cursorRect counts from the visible edge, so the scroll
            // offset is added before comparing.
            const int middle = document()->textWidth() > 0 ? int(document()->textWidth() / 2) : viewport()->width() / 2;
            wrap = cursorRect(at).left() + horizontalScrollBar()->value() > middle ? ImageWrap::Right : ImageWrap::Left;
        }
    }
    // A floating frame as wide as its picture, or it would take the whole
    // line and leave no room for the text beside it.
    const qreal width = pictureValues().width;
    // Makes the removal and the insertion one undo step.
    c.beginEditBlock();
    if (frame && wrap != ImageWrap::Off) {
        QTextFrameFormat f = frame->frameFormat();
        f.setPosition(positionOf(wrap));
        f.setWidth(width);
        frame->setFrameFormat(f);
    } else if (frame) {
        // Back into the line, where the frame stood.
        QTextCursor whole(document());
        // The characters that open and close the frame lie just outside its content at the front
        // and at lastPosition. Both must be in the selection, or the frame itself would stay
        // behind.
        whole.setPosition(frame->firstPosition() - 1);
        whole.setPosition(frame->lastPosition() + 1, QTextCursor::KeepAnchor);
        whole.removeSelectedText();
        whole.insertImage(picture);
        // The edit block belongs to the document and not to one cursor, so c may be replaced
        // before endEditBlock is called.
        c = whole;
    } else if (wrap != ImageWrap::Off) {
        // The bare picture goes first, leaving the cursor at its old place. insertFrame then
        // leaves the cursor inside the new frame, where the picture is inserted.
        c.removeSelectedText();
        QTextFrameFormat f;
        f.setPosition(positionOf(wrap));
        f.setWidth(width);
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

TPictureValues TLetterTextEdit::pictureValues() const
{
    const QTextCursor c = pictureCursor();
    if (c.isNull())
        return {};
    const QTextImageFormat f = c.charFormat().toImageFormat();
    QSizeF size(f.width(), f.height());
    // A single missing side follows the natural proportions: width 50 of a 200 by 100 picture
    // gives height 25. With both missing the natural size is used, or 100 by 100 when the picture
    // cannot be loaded.
    if (size.width() <= 0 || size.height() <= 0) {
        // No size of its own: the picture's own.
        const QImage image = document()->resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
        const QSizeF natural = image.isNull() ? QSizeF(100, 100) : QSizeF(image.size());
        if (size.width() <= 0 && size.height() > 0)
            size.setWidth(size.height() * natural.width() / std::max<qreal>(1, natural.height()));
        else if (size.height() <= 0 && size.width() > 0)
            size.setHeight(size.width() * natural.height() / std::max<qreal>(1, natural.width()));
        else
            size = natural;
    }
    return {size.width(), size.height(), imageWrap()};
}

void TLetterTextEdit::setPictureValues(const TPictureValues& v)
{
    QTextCursor c = pictureCursor();
    if (c.isNull())
        return;
    c.beginEditBlock();
    QTextImageFormat f = c.charFormat().toImageFormat();
    f.setWidth(v.width);
    f.setHeight(v.height);
    // The size is written before the wrap is changed, because setImageWrap reads the format again
    // and builds the picture and its frame from it.
    c.setCharFormat(f);
    if (QTextFrame* frame = pictureFrameOf(c)) {
        QTextFrameFormat ff = frame->frameFormat();
        ff.setWidth(v.width);
        frame->setFrameFormat(ff);
    }
    // The edit block inside setImageWrap nests in this one, so size and wrap are undone together.
    if (v.wrap != imageWrap())
        setImageWrap(v.wrap);
    c.endEditBlock();
}

QMenu* TLetterTextEdit::createPictureMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("mnPicture"));
    const QList<QPair<QString, ImageWrap>> items{{QStringLiteral("As character"), ImageWrap::Off},
                                                 {QStringLiteral("Para - Auto wrap left or right"), ImageWrap::Auto},
                                                 {QStringLiteral("Page - No wrappng"), ImageWrap::Alone}};
    for (const auto& [caption, wrap] : items) {
        QAction* a = menu->addAction(caption);
        a->setEnabled(!isReadOnly());
        // The capture makes a copy under the same name, as a structured binding cannot be captured
        // directly in C++17.
        connect(a, &QAction::triggered, this, [this, wrap = wrap] { setImageWrap(wrap); });
    }
    menu->addSeparator();
    QAction* props = menu->addAction(QStringLiteral("Picture Properties..."));
    props->setEnabled(!isReadOnly());
    connect(props, &QAction::triggered, this, [this] { editPicture(); });
    return menu;
}

// The order decides what wins: a picture before the box or table around it, and a box before a
// table inside it. The cursor is filled in for every result, None included.
TLetterTextEdit::ObjectKind TLetterTextEdit::objectAt(const QPoint& at, QTextCursor* cursor) const
{
    // The point is in viewport coordinates and the layout works in document coordinates, so the
    // scroll offsets are added.
    const QPointF inDoc = QPointF(at) + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const int exact = document()->documentLayout()->hitTest(inDoc, Qt::ExactHit);
    if (exact >= 0) {
        QTextCursor c(document());
        c.setPosition(exact);
        // pictureAt also looks one character back, so without the start test a click on the letter
        // right after a picture would count as the picture.
        if (!pictureAt(c).isNull() && pictureAt(c).selectionStart() == exact) {
            if (cursor)
                *cursor = pictureAt(c);
            return ObjectKind::Picture;
        }
    }
    const QTextCursor c = cursorForPosition(at);
    if (cursor)
        *cursor = c;
    if (textBoxAt(c))
        return ObjectKind::TextBox;
    if (tableAt(c))
        return ObjectKind::Table;
    return ObjectKind::None;
}

bool TLetterTextEdit::editPicture()
{
    if (pictureCursor().isNull() || isReadOnly())
        return false;
    return runProperties<TPictureForm>(this, pictureValues(), [this](const auto& v) { setPictureValues(v); });
}

TTableValues TLetterTextEdit::tableValues() const
{
    const QTextTable* t = tableAt(textCursor());
    if (!t)
        return {};
    const QTextTableFormat f = t->format();
    TTableValues v;
    v.border = f.borderStyle() == QTextFrameFormat::BorderStyle_None ? 0 : f.border();
    v.padding = f.cellPadding();
    v.spacing = f.cellSpacing();
    // Only a percentage can be shown, rounded to a whole number; a table with a fixed or automatic
    // width reads as 100.
    v.widthPercent = f.width().type() == QTextLength::PercentageLength ? int(std::lround(f.width().rawValue())) : 100;
    // The vertical bits are dropped, and anything but centred or right, such as justified, reads
    // as left.
    v.alignment = f.alignment() & Qt::AlignHorizontal_Mask;
    if (v.alignment != Qt::AlignHCenter && v.alignment != Qt::AlignRight)
        v.alignment = Qt::AlignLeft;
    return v;
}

void TLetterTextEdit::setTableValues(const TTableValues& v)
{
    QTextTable* t = tableAt(textCursor());
    if (!t)
        return;
    QTextTableFormat f = t->format();
    f.setBorder(v.border);
    // The style goes with the width, which is how tableValues can read a table without a border
    // style as border 0.
    f.setBorderStyle(v.border > 0 ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None);
    f.setCellPadding(v.padding);
    f.setCellSpacing(v.spacing);
    f.setWidth(QTextLength(QTextLength::PercentageLength, v.widthPercent));
    f.setAlignment(v.alignment);
    t->setFormat(f);
}

bool TLetterTextEdit::editTable()
{
    if (!tableAt(textCursor()) || isReadOnly())
        return false;
    return runProperties<TTableForm>(this, tableValues(), [this](const auto& v) { setTableValues(v); });
}

TTextBoxValues TLetterTextEdit::textBoxValues() const
{
    const QTextFrame* box = textBoxAt(textCursor());
    if (!box)
        return {};
    const QTextFrameFormat f = box->frameFormat();
    return {f.width().rawValue(), f.height().rawValue(), f.border(), f.position() == QTextFrameFormat::FloatRight};
}

void TLetterTextEdit::setTextBoxValues(const TTextBoxValues& v)
{
    QTextFrame* box = textBoxAt(textCursor());
    if (!box)
        return;
    QTextFrameFormat f = box->frameFormat();
    f.setWidth(v.width);
    f.setHeight(v.height);
    f.setBorder(v.border);
    f.setBorderStyle(v.border > 0 ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None);
    // A box is always written as floating, so one found in the line reads as not right and is put
    // on the left when applied.
    f.setPosition(v.right ? QTextFrameFormat::FloatRight : QTextFrameFormat::FloatLeft);
    box->setFrameFormat(f);
}

bool TLetterTextEdit::editTextBox()
{
    if (!textBoxAt(textCursor()) || isReadOnly())
        return false;
    return runProperties<TTextBoxForm>(this, textBoxValues(), [this](const auto& v) { setTextBoxValues(v); });
}

bool TLetterTextEdit::editParagraph()
{
    if (isReadOnly())
        return false;
    // The block's indent is a count of steps, so the document's step width is passed along with
    // the format.
    return runProperties<TParagraphForm>(this, ParagraphValuesOf(textCursor().blockFormat(), document()->indentWidth()),
                                         [this](const auto& v) { ApplyParagraphValues(textCursor(), v); });
}

bool TLetterTextEdit::editBullets()
{
    if (isReadOnly())
        return false;
    return runProperties<TBulletsForm>(this, BulletValuesAt(textCursor()),
                                       [this](const auto& v) { ApplyBulletValues(textCursor(), v); });
}

bool TLetterTextEdit::editTabStops()
{
    if (isReadOnly())
        return false;
    return runProperties<TTabStopsForm>(this, textCursor().blockFormat().tabPositions(),
                                        [this](const auto& tabs) { ApplyTabStops(textCursor(), tabs); });
}

// A picture gets no entry here, since contextMenuEvent opens a menu of its own for it.
void TLetterTextEdit::addPopupEntries(QMenu* menu, const QPoint& at)
{
    QTextCursor c;
    switch (objectAt(at, &c)) {
    case ObjectKind::Table:
        // The clicked place is kept by value and made current only when the entry is chosen,
        // because editTable works at the editor's cursor.
        connect(menu->addAction(QStringLiteral("Table Properties...")), &QAction::triggered, this, [this, c] {
            setTextCursor(c);
            editTable();
        });
        break;
    case ObjectKind::TextBox:
        connect(menu->addAction(QStringLiteral("Text Box Properties...")), &QAction::triggered, this, [this, c] {
            setTextCursor(c);
            editTextBox();
        });
        break;
    default:
        break;
    }
    for (QAction* a : menu->actions())
        a->setEnabled(!isReadOnly());
}

void TLetterTextEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // A link in an editable letter comes first, then a picture, then the general menu of the base
    // class.
    const QPoint at = popupPoint(event);
    if (!linkAt(at).isEmpty() && !isReadOnly()) {
        editLinkAt(at);
        return;
    }
    QTextCursor picture;
    // The menu key has no mouse position to test, so the text cursor decides.
    if (event->reason() == QContextMenuEvent::Keyboard)
        picture = pictureCursor(); // the menu key beside a picture
    else if (objectAt(at, &picture) != ObjectKind::Picture)
        picture = QTextCursor();
    if (!picture.isNull()) {
        // The picture is selected, then its menu opens.
        setTextCursor(picture);
        QMenu* menu = createPictureMenu();
        // popup returns at once, so the menu has to delete itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
        return;
    }
    TRichTextEdit::contextMenuEvent(event);
}

void TLetterTextEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !isReadOnly()) {
        const QPoint at = event->position().toPoint();
        QTextCursor c;
        const ObjectKind kind = objectAt(at, &c);
        const QPointF inDoc = QPointF(at) + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
        // On a word the double click selects it, as always; on the picture or
        // the bare space of a box or table it opens the object's properties.
        const bool onText = document()->documentLayout()->hitTest(inDoc, Qt::ExactHit) >= 0;
        // A picture also gives an exact hit, so it is tested before onText matters.
        if (kind == ObjectKind::Picture || (kind != ObjectKind::None && !onText)) {
            // The edit methods look at the editor's cursor, so it moves to the clicked object
            // first.
            setTextCursor(c);
            event->accept();
            if (kind == ObjectKind::Picture)
                editPicture();
            else if (kind == ObjectKind::TextBox)
                editTextBox();
            else
                editTable();
            return;
        }
    }
    TRichTextEdit::mouseDoubleClickEvent(event);
}

namespace {

// Looks at the innermost table only; the mark tells a border box from a table the user made.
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
    // A width alone draws nothing while the side's style is none, so both are set together.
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

// The first border wraps the paragraph in a marked one-cell table, and later calls only switch
// sides of that cell. The table stays even when its last side is switched off.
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
        // Taken as a fragment and not as plain text, so character formats and pictures move into
        // the cell too. It must be copied before the removal.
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
    // A new box has width 0 on each side, so the first call turns the side on at width 1 and the
    // next turns it off.
    setSide(f, side, sideWidth(f, side) > 0 ? 0 : 1);
    cell.setFormat(f);
    c.endEditBlock();
    setTextCursor(c);
}

// Gives positions only; the kind of each tab, such as right or decimal, is left out.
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
    for (qreal p : positions)
        tabs << QTextOption::Tab(p, QTextOption::LeftTab);
    ApplyTabStops(textCursor(), tabs);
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
    // An inch is 1440 twips or 96 pixels, so the 3000 below becomes 200 pixels wide, 1000 about 67
    // high, and the left margin 96.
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
    // Selects the placeholder text, so the first key typed replaces it.
    c.movePosition(QTextCursor::StartOfBlock);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    setTextCursor(c);
    return true;
}

} // namespace hlm
