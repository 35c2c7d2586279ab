#pragma once

#include "platform/text/SpellChecker.h"

#include <QAbstractButton>
#include <QDate>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QWidget>
#include <functional>

class QDateEdit;
class QToolButton;

namespace hlm {

// What the shared editors take from the program: the spell checker for live
// spelling (null: none) and today's date for the "Today" button (empty: the clock's).
struct TEditorContext {
    TSpellChecker* Spell = nullptr;
    std::function<QDate()> Today;
};

// The shared editors that are not pick lists, by the names grids and forms use:
//   OffOnCheckBox                  a check box drawn with an "on" and an "off" glyph
//   ToggleSwitchDefault            a sliding on/off switch
//   DatedNotesDate                 a date without time, with a "Today" button
//   DatedNotesDateRO               the same, read-only and without the button
//   DatedNotesMemo                 a plain memo
//   DatedNotesMemoRO               the same, read-only
//   GenericRichEditWithSpellCheck  the rich editor in memo mode (plain text) with live spelling
enum class TEditorKind { OffOnCheckBox, ToggleSwitch, Date, Memo, SpellMemo };

struct TEditorDef {
    QString Name;
    TEditorKind Kind;
    bool ReadOnly = false;
};

QList<TEditorDef> EditorDefinitions();
// Makes the shared editors the grids' cell editors by definition name
// (TGridColumn::Editor); the context is asked for each editor made, so the spell
// checker in use is the current one. An empty function ends it.
void RegisterGridEditors(std::function<TEditorContext()> context);
// Null when no shared editor has that name.
const TEditorDef* FindEditorDef(const QString& name);
// A new editor of the definition, owned by parent; null for an unknown name.
// Every editor keeps its value in its USER property (EditorValue, SetEditorValue).
QWidget* CreateEditorByName(const QString& name, QWidget* parent, const TEditorContext& context = {});
QVariant EditorValue(const QWidget* editor);
void SetEditorValue(QWidget* editor, const QVariant& value);

// Glyphs shared by the editors and the grid cells that show them.
void PaintOffOnGlyph(QPainter& p, const QRect& r, bool on, bool enabled = true);
void PaintToggleSwitch(QPainter& p, const QRect& r, bool on, bool enabled = true);

// OffOnCheckBox: a tick on green for on, a cross on grey for off.
class TOffOnCheckBox : public QAbstractButton {
    Q_OBJECT
public:
    explicit TOffOnCheckBox(QWidget* parent = nullptr);
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void nextCheckState() override;

    bool m_readOnly = false;
};

// ToggleSwitchDefault.
class TToggleSwitch : public TOffOnCheckBox {
    Q_OBJECT
public:
    explicit TToggleSwitch(QWidget* parent = nullptr) : TOffOnCheckBox(parent) {}
    QSize sizeHint() const override { return {36, 20}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

// DatedNotesDate: a date without time (dd/MM/yyyy, empty for none) with a
// drop-down calendar and a "Today" button; read-only it has neither.
class TDateTodayEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QDate date READ date WRITE setDate NOTIFY dateChanged USER true)
public:
    TDateTodayEdit(bool readOnly, std::function<QDate()> today, QWidget* parent = nullptr);

    QDate date() const;
    void setDate(const QDate& date);
    bool isReadOnly() const { return m_readOnly; }
    QDateEdit* dateEdit() const { return m_edit; }
    QToolButton* todayButton() const { return m_today; } // null when read-only
    // What the "Today" button does.
    void setToToday();

signals:
    void dateChanged(const QDate& date);

private:
    QDateEdit* m_edit = nullptr;
    QToolButton* m_today = nullptr;
    std::function<QDate()> m_todayFn;
    bool m_readOnly = false;
};

// GenericRichEditWithSpellCheck: a rich editor in memo mode (it keeps plain text),
// with live spelling from the checker and its choices on the context menu.
class TSpellMemoEdit : public QTextEdit {
    Q_OBJECT
    Q_PROPERTY(QString plainText READ toPlainText WRITE setPlainText NOTIFY textChanged USER true)
public:
    explicit TSpellMemoEdit(TSpellChecker* spell, QWidget* parent = nullptr);
    TSpellChecker* spellChecker() const { return m_spell; }
    // The context menu for a point of the viewport: the spelling choices, then the usual ones.
    QMenu* createSpellingContextMenu(const QPoint& viewportPos);

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    QPointer<TSpellChecker> m_spell;
};

// A grid column's editor by definition name. Check boxes and switches are drawn
// in the cell and toggled by a click or the space bar; the others open their
// editor. A read-only definition, or a cell that is not editable, changes nothing.
// Dates are written back as dates, or as date-times at midnight where the cell
// held a date-time.
class TEditorDefDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TEditorDefDelegate(const QString& definition, const TEditorContext& context = {}, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    bool isSwitch() const;
    TEditorDef m_def;
    TEditorContext m_context;
};

} // namespace hlm
