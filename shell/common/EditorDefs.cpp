/*
 * Builds the shared editors from a table of names and moves values in and out of them through
 * their USER property, so callers need not know the widget class. In a grid, the factory set by
 * RegisterGridEditors makes a TEditorDefDelegate, which looks its name up in the same table.
 * Switch kinds open no widget: the delegate paints the glyph in the cell and flips the model value
 * itself. Other kinds get a widget from CreateEditorByName, filled by setEditorData and read back
 * by setModelData. The paint functions serve both the stand-alone buttons and the cells.
 */
#include "EditorDefs.h"

#include "Clock.h"
#include "GridColumn.h"
#include "SpellHighlighter.h"
#include "UKFormat.h"
#include "WheelGuard.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QToolButton>

namespace hlm {

namespace {

// The "no date" of a date editor: shown empty.
const QDate kNoDate(1899, 12, 30);

// Builds the widget from the forwarded arguments, then applies the flag; T needs a setReadOnly,
// which is why the date editor is not made this way.
template <class T, class... Args>
T* withReadOnly(bool readOnly, Args&&... args)
{
    auto* w = new T(std::forward<Args>(args)...);
    w->setReadOnly(readOnly);
    return w;
}

} // namespace

QList<TEditorDef> EditorDefinitions()
{
    return {
        {QStringLiteral("OffOnCheckBox"), TEditorKind::OffOnCheckBox},
        {QStringLiteral("ToggleSwitchDefault"), TEditorKind::ToggleSwitch},
        {QStringLiteral("DatedNotesDate"), TEditorKind::Date},
        {QStringLiteral("DatedNotesDateRO"), TEditorKind::Date, true},
        {QStringLiteral("DatedNotesMemo"), TEditorKind::Memo},
        {QStringLiteral("DatedNotesMemoRO"), TEditorKind::Memo, true},
        {QStringLiteral("GenericRichEditWithSpellCheck"), TEditorKind::SpellMemo},
    };
}

const TEditorDef* FindEditorDef(const QString& name)
{
    // Static, so the pointers handed out stay valid after the return; EditorDefinitions itself
    // builds a fresh list on each call.
    static const QList<TEditorDef> defs = EditorDefinitions();
    for (const TEditorDef& d : defs) {
        if (d.Name == name)
            return &d;
    }
    return nullptr;
}

QWidget* CreateEditorByName(const QString& name, QWidget* parent, const TEditorContext& context)
{
    const TEditorDef* def = FindEditorDef(name);
    if (!def)
        return nullptr;
    const bool ro = def->ReadOnly;
    QWidget* w = nullptr;
    switch (def->Kind) {
    case TEditorKind::OffOnCheckBox:
        w = withReadOnly<TOffOnCheckBox>(ro, parent);
        break;
    case TEditorKind::ToggleSwitch:
        w = withReadOnly<TToggleSwitch>(ro, parent);
        break;
    case TEditorKind::Date:
        w = new TDateTodayEdit(ro, context.Today, parent);
        break;
    case TEditorKind::Memo:
        w = withReadOnly<QPlainTextEdit>(ro, parent);
        break;
    case TEditorKind::SpellMemo:
        w = withReadOnly<TSpellMemoEdit>(ro, context.Spell, parent);
        break;
    }
    w->setObjectName(name);
    return w;
}

QVariant EditorValue(const QWidget* editor)
{
    if (!editor)
        return {};
    // userProperty looks from the most derived class back, so TSpellMemoEdit yields its plain text
    // rather than the html of QTextEdit.
    const QMetaProperty p = editor->metaObject()->userProperty();
    return p.isValid() ? p.read(editor) : QVariant();
}

void SetEditorValue(QWidget* editor, const QVariant& value)
{
    if (!editor)
        return;
    const QMetaProperty p = editor->metaObject()->userProperty();
    if (!p.isValid())
        return;
    // Converts to the property's own type first, so that a null still gives something to write:
    // false for a switch, an empty string for a memo.
    if (p.metaType().id() == QMetaType::QDate)
        p.write(editor, VariantToDate(value));
    else if (p.metaType().id() == QMetaType::Bool)
        p.write(editor, value.toBool());
    else if (p.metaType().id() == QMetaType::QString)
        p.write(editor, value.isNull() ? QString() : value.toString());
    else
        p.write(editor, value);
}

// --- glyphs -------------------------------------------------------------------------

namespace {

const QColor kOffGrey(0xB0, 0xB0, 0xB0);

// Saves the painter and sets it to fill in the colour, paler when disabled.
void beginGlyph(QPainter& p, const QColor& fill, bool enabled)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(enabled ? fill : fill.lighter(140));
}

} // namespace

void PaintOffOnGlyph(QPainter& p, const QRect& r, bool on, bool enabled)
{
    // A 20 by 20 cell gives side 18. Too small a rectangle returns before beginGlyph, so there is
    // no saved painter state to restore.
    const qreal side = std::min(r.width(), r.height()) - 2;
    if (side <= 2)
        return;
    const QRectF box(r.center().x() - side / 2 + 0.5, r.center().y() - side / 2 + 0.5, side, side);
    beginGlyph(p, on ? QColor(0x2E, 0x8B, 0x3A) : kOffGrey, enabled);
    p.drawEllipse(box);
    p.setPen(QPen(Qt::white, side / 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const auto at = [&box](qreal x, qreal y) {
        return QPointF(box.left() + x * box.width(), box.top() + y * box.height());
    };
    if (on) {
        p.drawPolyline(QPolygonF({at(0.27, 0.52), at(0.44, 0.68), at(0.74, 0.34)}));
    } else {
        p.drawLine(at(0.32, 0.32), at(0.68, 0.68));
        p.drawLine(at(0.68, 0.32), at(0.32, 0.68));
    }
    p.restore();
}

void PaintToggleSwitch(QPainter& p, const QRect& r, bool on, bool enabled)
{
    // The track is twice as long as it is high, so the tighter of height and half width decides:
    // 36 by 20 gives min(18, 17) = 17 and a track of 34 by 17.
    const qreal h = std::min<qreal>(r.height() - 2, r.width() / 2.0 - 1);
    if (h <= 2)
        return;
    const QRectF track(r.center().x() - h + 0.5, r.center().y() - h / 2 + 0.5, 2 * h, h);
    beginGlyph(p, on ? QColor(0x1F, 0x6F, 0xB5) : kOffGrey, enabled);
    p.drawRoundedRect(track, h / 2, h / 2);
    p.setBrush(Qt::white);
    const qreal knob = h - 4;
    // Keeps 2 pixels between the knob and the track end: with that track from 0.5 to 34.5 and a
    // knob of 13, on gives 19.5 and off 2.5.
    const qreal x = on ? track.right() - 2 - knob : track.left() + 2;
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    p.restore();
}

// --- check box and switch -----------------------------------------------------------

TOffOnCheckBox::TOffOnCheckBox(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
}

void TOffOnCheckBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PaintOffOnGlyph(p, rect(), isChecked(), isEnabled());
}

// Clicks and the space bar come through here, so a read-only box ignores them while setChecked
// still changes the state.
void TOffOnCheckBox::nextCheckState()
{
    if (!m_readOnly)
        QAbstractButton::nextCheckState();
}

void TToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PaintToggleSwitch(p, rect(), isChecked(), isEnabled());
}

// --- date with "Today" --------------------------------------------------------------

TDateTodayEdit::TDateTodayEdit(bool readOnly, std::function<QDate()> today, QWidget* parent)
    : QWidget(parent), m_todayFn(std::move(today)), m_readOnly(readOnly)
{
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    m_edit = new QDateEdit(this);
    m_edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The special text shows only while the date equals the minimum, so the minimum has to be
    // kNoDate. The text is a blank because an empty one would switch the feature off.
    m_edit->setMinimumDate(kNoDate);
    m_edit->setSpecialValueText(QStringLiteral(" "));
    m_edit->setDate(kNoDate);
    lay->addWidget(m_edit, 1);
    // Focus given to this wrapper goes to the date field, so typing works as soon as a grid opens
    // the editor.
    setFocusProxy(m_edit);
    if (readOnly) {
        m_edit->setReadOnly(true);
        m_edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    } else {
        m_edit->setCalendarPopup(true);
        m_today = new QToolButton(this);
        m_today->setText(QStringLiteral("Today"));
        m_today->setFocusPolicy(Qt::NoFocus);
        lay->addWidget(m_today);
        connect(m_today, &QToolButton::clicked, this, &TDateTodayEdit::setToToday);
    }
    // Connected after the initial setDate, so building the editor emits nothing; the signal
    // carries date(), an invalid date when the field is empty.
    connect(m_edit, &QDateEdit::dateChanged, this, [this]() { emit dateChanged(date()); });
}

QDate TDateTodayEdit::date() const
{
    const QDate d = m_edit->date();
    return d == kNoDate ? QDate() : d;
}

void TDateTodayEdit::setDate(const QDate& date)
{
    // An invalid date, and one on or before 30/12/1899, is stored as no date.
    m_edit->setDate(date.isValid() && date > kNoDate ? date : kNoDate);
}

void TDateTodayEdit::setToToday()
{
    if (!m_readOnly)
        setDate(m_todayFn ? m_todayFn() : ServerDate());
}

// --- rich editor in memo mode with live spelling -----------------------------------

TSpellMemoEdit::TSpellMemoEdit(TSpellChecker* spell, QWidget* parent) : QTextEdit(parent), m_spell(spell)
{
    // Pasted text loses its formatting, and Tab moves to the next field instead of entering a tab.
    setAcceptRichText(false);
    setTabChangesFocus(true);
    if (spell)
        AttachLiveSpelling(document(), spell);
}

QMenu* TSpellMemoEdit::createSpellingContextMenu(const QPoint& viewportPos)
{
    QMenu* menu = createStandardContextMenu(viewportPos);
    if (!isReadOnly())
        AddSpellingActions(menu, cursorForPosition(viewportPos), m_spell);
    return menu;
}

void TSpellMemoEdit::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu* menu = createSpellingContextMenu(e->pos());
    // popup returns at once, so the menu deletes itself on closing instead of being deleted here.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

// --- grid delegate ------------------------------------------------------------------

TEditorDefDelegate::TEditorDefDelegate(const QString& definition, const TEditorContext& context, QObject* parent)
    : QStyledItemDelegate(parent), m_context(context)
{
    if (const TEditorDef* d = FindEditorDef(definition))
        m_def = *d;
    else
        m_def = {definition, TEditorKind::Memo, true};
}

bool TEditorDefDelegate::isSwitch() const
{
    return m_def.Kind == TEditorKind::OffOnCheckBox || m_def.Kind == TEditorKind::ToggleSwitch;
}

QWidget* TEditorDefDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    if (isSwitch())
        return nullptr; // toggled in the cell itself
    QWidget* w = CreateEditorByName(m_def.Name, parent, m_context);
    if (w)
        w->setAutoFillBackground(true);
    GuardWheel(w);
    return w;
}

void TEditorDefDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    SetEditorValue(editor, index.data(Qt::EditRole));
}

void TEditorDefDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (m_def.ReadOnly)
        return;
    QVariant value = EditorValue(editor);
    // An empty date field is written as a null variant, not as an invalid date. The cell's present
    // value decides the type: a cell holding 05/03/2024 14:30, edited to the 6th, gets 06/03/2024
    // 00:00, while a null cell gets a plain date.
    if (m_def.Kind == TEditorKind::Date) {
        const QDate d = value.toDate();
        if (!d.isValid())
            value = QVariant();
        else if (index.data(Qt::EditRole).typeId() == QMetaType::QDateTime)
            value = QDateTime(d, QTime(0, 0));
    }
    model->setData(index, value, Qt::EditRole);
}

void TEditorDefDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!isSwitch()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Lets the style draw the background and selection, with text and check indicator removed so
    // that they do not show under the glyph.
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    opt.text.clear();
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    const QWidget* w = option.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    const bool on = index.data(Qt::EditRole).toBool();
    const bool enabled = option.state.testFlag(QStyle::State_Enabled);
    if (m_def.Kind == TEditorKind::ToggleSwitch)
        PaintToggleSwitch(*painter, option.rect.adjusted(2, 2, -2, -2), on, enabled);
    else
        PaintOffOnGlyph(*painter, option.rect.adjusted(2, 2, -2, -2), on, enabled);
}

bool TEditorDefDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                     const QModelIndex& index)
{
    if (!isSwitch())
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (m_def.ReadOnly || !index.flags().testFlag(Qt::ItemIsEditable))
        return false;
    bool toggle = false;
    // The toggle waits for the release of the left button, and a release outside the cell changes
    // nothing.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* me = static_cast<QMouseEvent*>(event);
        toggle = me->button() == Qt::LeftButton && option.rect.contains(me->position().toPoint());
    } else if (event->type() == QEvent::KeyPress) {
        toggle = static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
    }
    if (!toggle)
        return false;
    // Reads the value from the model at this moment and writes its opposite as a bool; a null cell
    // counts as false and so becomes true. The result tells whether the model took it.
    return model->setData(index, !index.data(Qt::EditRole).toBool(), Qt::EditRole);
}

void RegisterGridEditors(std::function<TEditorContext()> context)
{
    // An empty function must not reach the lambda, since calling it would throw; the factory is
    // cleared instead.
    if (!context) {
        SetGridEditorFactory({});
        return;
    }
    SetGridEditorFactory([context = std::move(context)](const QString& name, QObject* parent) -> QAbstractItemDelegate* {
        if (!FindEditorDef(name))
            return nullptr;
        // context() is asked when the delegate is made, and the editors that delegate opens use
        // the copy kept then.
        return new TEditorDefDelegate(name, context(), parent);
    });
}

} // namespace hlm
