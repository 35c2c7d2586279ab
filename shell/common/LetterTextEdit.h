#pragma once

#include "shell/common/ObjectDlgs.h"
#include "shell/common/RichTextEdit.h"

#include <QSet>
#include <QTextCursor>
#include <QTextOption>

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
// the view inserts a field of that name under the pointer. A right click on a
// web link asks for its new address; on a picture it opens the picture menu;
// a double click on an object opens its properties.
class TLetterTextEdit : public TRichTextEdit {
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
    void setCapitaliseParagraphs(bool on) { setCapitals(on ? Capitals::ParagraphStart : Capitals::None); }

    // Ctrl+click on a web link (http or https) follows it: the address is
    // remembered and from then on drawn in green (on screen only).
    bool followLinkAt(const QPoint& at);
    const QSet<QString>& visitedLinks() const { return m_visited; }
    // Inserts a link; false (nothing inserted) for an address that is not http or https.
    bool insertLink(const QString& address, const QString& shown = {});
    // The web link at the point (viewport coordinates); empty when none.
    QString linkAt(const QPoint& at) const;
    // Gives the link around the point a new address, as one change; false
    // (nothing changed) off a link or for an address that is not http or https.
    bool setLinkAddressAt(const QPoint& at, const QString& address);
    // "Edit Hyperlink?": asks for the link's new address and sets it; an
    // address that is not http or https is refused with a message.
    bool editLinkAt(const QPoint& at);

    // A bordered box of text floating beside the paragraph, holding "Put any
    // text here!" with the cursor in it. Only in the body text: inside another
    // box it is refused with a beep, and false.
    bool insertTextBox();

    // How the picture at the cursor (just before or after it) sits; Auto
    // floats it at the side of the page nearer to where it stands. False with
    // a beep when there is no picture there.
    using ImageWrap = TImageWrap;
    bool setImageWrap(ImageWrap wrap);
    ImageWrap imageWrap() const;
    // The picture at the cursor, selected; a null cursor when none.
    QTextCursor pictureCursor() const;

    // The objects of the letter and their properties.
    enum class ObjectKind { None, Picture, Table, TextBox };
    // The object under the point: a picture hit exactly, else the text box or
    // table (not a paragraph's border box) the point falls in. The cursor is
    // put at it.
    ObjectKind objectAt(const QPoint& at, QTextCursor* cursor = nullptr) const;
    // Opens the properties of the object at the cursor and applies them on OK;
    // false when there is no such object or the dialog was cancelled.
    bool editPicture();
    bool editTable();
    bool editTextBox();
    TPictureValues pictureValues() const;
    void setPictureValues(const TPictureValues& v);
    TTableValues tableValues() const;
    void setTableValues(const TTableValues& v);
    TTextBoxValues textBoxValues() const;
    void setTextBoxValues(const TTextBoxValues& v);
    // The picture menu of a right click: "As character",
    // "Para - Auto wrap left or right", "Page - No wrappng" and the
    // properties. The caller owns it.
    QMenu* createPictureMenu();

    // Borders of the paragraph at the cursor, one side at a time: the
    // paragraph goes into a one-cell table whose cell draws the sides chosen.
    enum class BorderSide { Top, Bottom, Left, Right };
    void toggleParagraphBorder(BorderSide side);
    bool hasParagraphBorder(BorderSide side) const;

    // The tab stops of the paragraph at the cursor, in pixels of the document.
    QList<qreal> tabStops() const;
    void setTabStops(const QList<qreal>& positions);

    // The format dialogs: "Paragraph", "Bullets" and "Tab Stops" for the
    // paragraphs the cursor or selection touches; false when cancelled.
    bool editParagraph();
    bool editBullets();
    bool editTabStops();

signals:
    void linkFollowed(const QUrl& url);
    // The Insert key switches between inserting and overtyping.
    void overwriteModeChanged(bool overwrite);

protected:
    bool keepsCase(int pos) const override;
    void addPopupEntries(QMenu* menu, const QPoint& at) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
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
    void showVisited();
    QSet<QString> m_visited;
};

} // namespace hlm
