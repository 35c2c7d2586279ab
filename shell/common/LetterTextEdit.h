#pragma once

#include <QSet>
#include <QTextEdit>

class QMimeData;
class QTextDocument;

namespace hlm {

// The characters [start, end) of the merge field that holds the character at
// pos; false when that character is not part of a merge field.
bool MergeFieldSpanAt(const QTextDocument& doc, int pos, int* start, int* end);

// Inserts a merge field named `name` at the cursor (replacing its selection,
// moved out of any field first); the text typed after it is plain text again.
void InsertMergeField(QTextCursor& cursor, const QString& name);

// What a field label carries when it is dragged: its caption, under this type.
inline constexpr char FieldLabelMimeType[] = "application/x-hlm-fieldlabel";
QMimeData* FieldLabelMimeData(const QString& caption);

// The letter view: a rich text editor in which merge fields are kept whole.
// A field is never typed into (the cursor moves past it first), Backspace and
// Delete take a field away whole, and a selection that cuts into a field is
// widened to the whole field before it is replaced. A field label dropped on
// the view inserts a field of that name under the pointer.
class TLetterTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit TLetterTextEdit(QWidget* parent = nullptr);

    // Inserts the field at the cursor as one change.
    void insertMergeField(const QString& name);
    // What a drop at the point (viewport coordinates) does: a field label
    // puts its field there; false for anything else (the editor's own drop).
    bool dropFieldLabel(const QMimeData* data, const QPoint& at);

    // Each key press turns a lower-case letter at the start of its paragraph
    // into upper case.
    void setCapitaliseParagraphs(bool on) { m_capitalise = on; }

    // Ctrl+click on a web link (http or https) follows it: the address is
    // remembered and from then on drawn in green (on screen only).
    bool followLinkAt(const QPoint& at);
    const QSet<QString>& visitedLinks() const { return m_visited; }
    // Inserts a link; false (nothing inserted) for an address that is not http or https.
    bool insertLink(const QString& address, const QString& shown = {});

    // A bordered box of text floating beside the paragraph, holding "Put any
    // text here!" with the cursor in it. Only in the body text: inside another
    // box it is refused with a beep, and false.
    bool insertTextBox();

    // How the picture at the cursor (just before or after it) sits: floating
    // at the left or right with the text beside it, or in the line (Off).
    // False with a beep when there is no picture there.
    enum class ImageWrap { Left, Right, Off };
    bool setImageWrap(ImageWrap wrap);

    // Borders of the paragraph at the cursor, one side at a time: the
    // paragraph goes into a one-cell table whose cell draws the sides chosen.
    enum class BorderSide { Top, Bottom, Left, Right };
    void toggleParagraphBorder(BorderSide side);
    bool hasParagraphBorder(BorderSide side) const;

    // The tab stops of the paragraph at the cursor, in pixels of the document.
    QList<qreal> tabStops() const;
    void setTabStops(const QList<qreal>& positions);

signals:
    void linkFollowed(const QUrl& url);
    // The Insert key switches between inserting and overtyping.
    void overwriteModeChanged(bool overwrite);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Moves the cursor out of a field it stands inside (to the field's end)
    // and widens a selection to whole fields.
    void keepFieldsWhole();
    void capitaliseParagraphStart();
    void showVisited();
    bool m_capitalise = false;
    QSet<QString> m_visited;
};

} // namespace hlm
