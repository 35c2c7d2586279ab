/*
 * Ties Qt editors to the fields of a dataset's current row. The Add functions make an editor,
 * connect its change signal to edited (a read-only memo has none) and register it by field name;
 * edited then puts a browsing row into edit state. Values go from row to editors through Load,
 * which dataSetChanged also triggers, and from editors to row through Store, which the owner has
 * to call. The shared m_busy flag marks the panel's own work, so that it neither starts an edit
 * nor reloads half-stored editors.
 */
#include "FieldPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

namespace hlm {

TFieldPanel::TFieldPanel(QWidget* parent) : QObject(parent), m_parent(parent) {}

TFieldPanel::~TFieldPanel()
{
    // m_ds is already null here if the dataset went first, because dataSetChanged clears it on
    // Destroyed.
    if (m_ds)
        m_ds->RemoveObserver(this);
}

void TFieldPanel::SetDataSet(TDataSet* ds)
{
    if (m_ds)
        m_ds->RemoveObserver(this);
    m_ds = ds;
    if (m_ds)
        m_ds->AddObserver(this);
    Load();
}

// A field should be added once: a second editor under the same name, in whatever case, replaces
// the first in m_editors, and Load and Store then no longer reach the first.
void TFieldPanel::add(const QString& field, QWidget* editor)
{
    editor->setObjectName(QStringLiteral("ed") + field);
    m_editors.insert(field.toLower(), editor);
    m_order << field;
}

QLineEdit* TFieldPanel::AddLine(const QString& field, int maxLength, bool upperCase, bool masked)
{
    auto* e = new QLineEdit(m_parent);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    if (masked)
        e->setEchoMode(QLineEdit::Password);
    if (upperCase)
        connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
            // setText moves the cursor to the end, so its position is put back; it does not emit
            // textEdited, so this handler does not call itself.
            if (t != t.toUpper()) {
                const int pos = e->cursorPosition();
                e->setText(t.toUpper());
                e->setCursorPosition(pos);
            }
        });
    connect(e, &QLineEdit::textEdited, this, &TFieldPanel::edited);
    add(field, e);
    return e;
}

QCheckBox* TFieldPanel::AddCheck(const QString& field, const QString& caption)
{
    auto* e = new QCheckBox(caption, m_parent);
    connect(e, &QCheckBox::clicked, this, &TFieldPanel::edited);
    add(field, e);
    return e;
}

QComboBox* TFieldPanel::AddCombo(const QString& field, const Items& items)
{
    auto* e = new QComboBox(m_parent);
    for (const auto& [text, value] : items)
        e->addItem(text, value);
    connect(e, &QComboBox::activated, this, &TFieldPanel::edited);
    add(field, e);
    return e;
}

QSpinBox* TFieldPanel::AddSpin(const QString& field, int minimum, int maximum)
{
    auto* e = new QSpinBox(m_parent);
    // Set before connecting: a minimum of 1 lifts the initial 0 and emits valueChanged, which is
    // no user edit.
    e->setRange(minimum, maximum);
    // Unlike textEdited, clicked and activated, valueChanged also fires on setValue, so changes
    // made by Load have to be told apart.
    connect(e, &QSpinBox::valueChanged, this, [this] {
        if (!m_busy)
            edited();
    });
    add(field, e);
    return e;
}

QPlainTextEdit* TFieldPanel::AddMemo(const QString& field, bool readOnly)
{
    auto* e = new QPlainTextEdit(m_parent);
    e->setReadOnly(readOnly);
    if (!readOnly)
        connect(e, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_busy)
                edited();
        });
    add(field, e);
    return e;
}

void TFieldPanel::edited()
{
    if (m_busy || !m_ds || !m_ds->Active() || m_ds->IsEmpty())
        return;
    if (m_ds->State() == dsBrowse) {
        // A notification raised by Edit must not reload the old value over what was just typed.
        m_busy = true;
        m_ds->Edit();
        m_busy = false;
    }
}

QVariant TFieldPanel::EditorValue(const QString& field) const
{
    QWidget* w = Editor(field);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* e = qobject_cast<QCheckBox*>(w))
        return e->isChecked();
    if (auto* e = qobject_cast<QComboBox*>(w))
        return e->currentData();
    if (auto* e = qobject_cast<QSpinBox*>(w))
        return e->value();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        return e->toPlainText();
    return {};
}

void TFieldPanel::Load()
{
    m_busy = true;
    const bool row = m_ds && m_ds->Active() && !m_ds->IsEmpty();
    for (const QString& field : std::as_const(m_order)) {
        QWidget* w = Editor(field);
        const TField* f = row ? m_ds->FindField(field) : nullptr;
        const QVariant v = f ? f->AsVariant() : QVariant();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setText(f && !f->IsNull() ? (f->DataType() == ftFloat ? QString::number(f->AsFloat()) : f->AsString())
                                         : QString());
        else if (auto* e = qobject_cast<QCheckBox*>(w))
            e->setChecked(f && f->AsBoolean());
        else if (auto* e = qobject_cast<QComboBox*>(w))
            e->setCurrentIndex(f ? std::max(0, e->findData(f->AsInteger())) : -1);
        else if (auto* e = qobject_cast<QSpinBox*>(w))
            e->setValue(f ? f->AsInteger() : e->minimum());
        else if (auto* e = qobject_cast<QPlainTextEdit*>(w))
            e->setPlainText(f ? f->AsString() : QString());
    }
    m_busy = false;
}

// Uses m_ds unchecked, so a dataset must be set.
void TFieldPanel::Store()
{
    m_busy = true;
    try {
        for (const QString& field : std::as_const(m_order)) {
            QWidget* w = Editor(field);
            TField& f = m_ds->FieldByName(field);
            if (f.ReadOnly() || (qobject_cast<QPlainTextEdit*>(w) && static_cast<QPlainTextEdit*>(w)->isReadOnly()))
                continue;
            QVariant v = EditorValue(field);
            if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty() && f.DataType() != ftString)
                v = QVariant();
            else if (f.DataType() == ftFloat && v.typeId() == QMetaType::QString)
                v = v.toString().trimmed().remove(QLatin1Char('%')).toDouble();
            // Null is compared separately: a null field whose spin box shows 0 is written as 0.
            if (!fieldValuesEqual(f.DataType(), f.AsVariant(), v) || (f.IsNull() != (!v.isValid() || v.isNull())))
                f.SetValue(v);
        }
    } catch (...) {
        // Left set, the flag would block later edits and reloads. Fields stored before the throw
        // keep their new values.
        m_busy = false;
        throw;
    }
    m_busy = false;
}

void TFieldPanel::SetEnabled(bool enabled)
{
    for (QWidget* w : std::as_const(m_editors))
        w->setEnabled(enabled);
}

void TFieldPanel::dataSetChanged(TDataSet& ds, Change change, int, int)
{
    if (change == Change::Destroyed) {
        ds.RemoveObserver(this);
        m_ds = nullptr;
        return;
    }
    if (m_busy)
        return;
    // A row begun anew, a move, a cancel or a re-read shows the row's values.
    if (change == Change::Scrolled || change == Change::Reset || change == Change::Removed
        || (change == Change::StateChanged && ds.State() != dsEdit) || change == Change::Inserted)
        Load();
}

} // namespace hlm
