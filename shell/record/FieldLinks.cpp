/*
 * Ties editors to the fields of a dataset's current row, in both directions. Each way of linking
 * registers closures through add, one to show the field and one to set read-only, and connects the
 * editor's change signal to write, which starts the edit and sets the field. Dataset changes come
 * back through dataSetChanged to Reload, which runs the show closures. The flag m_showing keeps
 * the directions apart: while it is set, write refuses and dataset notifications are ignored, so
 * showing a value does not store it and storing one does not disturb the typing.
 */
#include "shell/record/FieldLinks.h"

#include "platform/text/HWText.h"
#include "shell/common/PickLists.h"
#include "platform/text/UKFormat.h"
#include "platform/widgets/WheelGuard.h"
#include "platform/widgets/HWMisc.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <memory>

namespace hlm {

namespace {

// The value shown for a null field: an empty text.
QString lineText(const TField& f)
{
    if (f.IsNull())
        return {};
    if (f.DataType() == ftMoney)
        return FormatMoneyUK(f.AsMoney(), 0);
    return f.DisplayText();
}

// The caption a form shows beside the editor ("Street" for "Street:"); empty when none.
QString captionBeside(const QWidget* editor)
{
    // The search climbs from the editor to its window, because the form's field may be a container
    // holding the editor. The first form layout that has a text label for the widget reached gives
    // the caption.
    for (const QWidget* w = editor; w && !w->isWindow(); w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        auto* form = parent ? qobject_cast<QFormLayout*>(parent->layout()) : nullptr;
        if (!form)
            continue;
        if (auto* label = qobject_cast<QLabel*>(form->labelForField(const_cast<QWidget*>(w)))) {
            QString text = label->text();
            // The ampersand marks the label's shortcut key and is not part of the caption.
            text.remove(QLatin1Char('&'));
            while (text.endsWith(QLatin1Char(':')) || text.endsWith(QLatin1Char(' ')))
                text.chop(1);
            return text.trimmed();
        }
    }
    return {};
}

} // namespace

// An invalid QVariant means the text is no number. Commas are dropped wherever they stand, so
// "1,250" gives 1250 in a whole-number or float field; money has its own parser.
QVariant NumberEntryValue(TFieldType type, const QString& text)
{
    if (type == ftMoney) {
        const auto m = Money::parseEntry(text);
        return m ? QVariant::fromValue(*m) : QVariant();
    }
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    bool ok = false;
    if (type == ftFloat) {
        const double v = t.toDouble(&ok);
        return ok ? QVariant(v) : QVariant();
    }
    // Whole numbers are tried first because a double cannot hold every 64-bit value exactly.
    // "12.7" fails here, is read as a double below and gives 12.
    const qint64 v = t.toLongLong(&ok);
    if (ok)
        return v;
    // A whole-number field takes a decimal typed as its whole part.
    const double d = t.toDouble(&ok);
    return ok ? QVariant(qint64(d)) : QVariant();
}

QString NumberEntryRefusal(TFieldType type, const QString& text)
{
    return type == ftMoney ? QStringLiteral("'%1' is not a valid amount.").arg(text.trimmed())
                           : QStringLiteral("'%1' is not a valid number.").arg(text.trimmed());
}

TFieldLinks::TFieldLinks(TDataSet& ds, QObject* parent) : QObject(parent), m_ds(ds)
{
    // The dataset is held by reference and told to forget this object in the destructor, so it
    // must outlive the links.
    m_ds.AddObserver(this);
}

TFieldLinks::~TFieldLinks()
{
    m_ds.RemoveObserver(this);
}

// Gives null when the dataset is closed, has no current row or lacks the field; the show closures
// then empty their editors.
TField* TFieldLinks::field(const QString& name) const
{
    if (!m_ds.Active() || m_ds.RecNo() <= 0)
        return nullptr;
    return m_ds.FindField(name);
}

int TFieldLinks::TextLimit(const QString& name) const
{
    // The size counts only for string fields; 0 means no limit.
    const TField* f = m_ds.FindField(name);
    return f && f->DataType() == ftString && f->Size() > 0 ? f->Size() : 0;
}

void TFieldLinks::limit(QLineEdit* edit, const QString& name) const
{
    if (const int n = TextLimit(name); n > 0 && edit->maxLength() != n)
        edit->setMaxLength(n);
}

void TFieldLinks::add(QWidget* w, const QString& name, std::function<void()> show, std::function<void(bool)> ro)
{
    GuardWheel(w);
    m_links.append({w, name, std::move(show), std::move(ro)});
    // The first showing runs under the flag too, so an editor's signal cannot start an edit merely
    // because it was linked.
    m_showing = true;
    m_links.last().show();
    m_showing = false;
}

// Returns true when the field holds the value afterwards, also when it did so already, and false
// when nothing was stored.
bool TFieldLinks::write(const QString& name, const QVariant& value)
{
    if (m_showing || m_readOnly || !m_ds.Active() || m_ds.RecNo() <= 0)
        return false;
    TField* f = m_ds.FindField(name);
    if (!f)
        return false;
    // The editor being typed in keeps its text as typed: no editor is shown
    // again while the edit starts and the value is written.
    // Choosing what the field already holds starts no edit.
    if (f->IsNull() == value.isNull() && (value.isNull() || fieldValuesEqual(f->DataType(), f->AsVariant(), value)))
        return true;
    m_showing = true;
    try {
        // A row being edited or inserted takes the value directly; only a browsed row has to be
        // put into edit first.
        if (m_ds.State() == dsBrowse)
            m_ds.Edit();
        f->SetValue(value);
    } catch (const EAbort&) {
        // An abort means the change was refused, so the editors go back to what the fields hold.
        // The flag is cleared first because Reload restores whatever state it finds.
        m_showing = false;
        Reload();
        return false;
    } catch (const EDataSetError&) {
        m_showing = false;
        return false; // not a value of the field (yet): typing goes on
    }
    m_showing = false;
    // Called after the flag is cleared, so that a handler may write other linked fields and have
    // its changes shown.
    if (OnFieldChanged)
        OnFieldChanged(name);
    return true;
}

void TFieldLinks::Link(QLineEdit* edit, const QString& name)
{
    add(edit, name,
        [this, edit, name] {
            const QSignalBlocker block(edit);
            limit(edit, name);
            TField* f = field(name);
            edit->setText(f ? lineText(*f) : QString());
        },
        [edit](bool ro) { edit->setReadOnly(ro); });
    // Writes on each change of the text. A number that cannot be read yet is not written: typing
    // "-5" stores nothing at "-" and -5 at the next key, and "12x" leaves the field at 12. Blank
    // text stores null.
    connect(edit, &QLineEdit::textChanged, this, [this, name](const QString& text) {
        TField* f = m_ds.FindField(name);
        if (!f)
            return;
        if (text.trimmed().isEmpty()) {
            write(name, QVariant());
        } else if (isNumericFieldType(f->DataType())) {
            if (const QVariant v = NumberEntryValue(f->DataType(), text); v.isValid())
                write(name, v);
        } else {
            write(name, text);
        }
    });
    // A number entry takes its shown form once the user leaves it; text that is
    // no number is refused there, and the user stays in the edit to mend it.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, name] {
        TField* f = field(name);
        if (!f || !isNumericFieldType(f->DataType()) || edit->isReadOnly())
            return;
        const QString text = edit->text();
        if (!text.trimmed().isEmpty() && !NumberEntryValue(f->DataType(), text).isValid()) {
            // Opening the message takes the focus from the edit, which can emit editingFinished
            // again. The property stops a second message from opening over the first.
            if (edit->property("hlmRefusing").toBool())
                return;
            edit->setProperty("hlmRefusing", true);
            QApplication::beep();
            ShowMessageDlg(edit, NumberEntryRefusal(f->DataType(), text), mtError, {mbOK});
            edit->setProperty("hlmRefusing", false);
            edit->setFocus(Qt::OtherFocusReason);
            edit->selectAll();
            return;
        }
        if (f->DataType() == ftMoney) {
            // With signals blocked, the formatted text is not parsed and written as if it had been
            // typed.
            const QSignalBlocker block(edit);
            edit->setText(lineText(*f));
        }
    });
}

void TFieldLinks::Link(QPlainTextEdit* edit, const QString& name)
{
    add(edit, name,
        [this, edit, name] {
            const QSignalBlocker block(edit);
            TField* f = field(name);
            const QString text = f ? f->AsString() : QString();
            // Setting the text moves the cursor to the start and drops the undo history, so equal
            // text is left alone.
            if (DocumentText(*edit->document()) != text)
                edit->setPlainText(text);
        },
        [edit](bool ro) { edit->setReadOnly(ro); });
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, name] {
        // Only a wholly empty memo becomes null; unlike in a line edit, blanks and line breaks are
        // kept as text.
        const QString text = DocumentText(*edit->document());
        write(name, text.isEmpty() ? QVariant() : QVariant(text));
    });
}

void TFieldLinks::Link(QComboBox* combo, const QString& name)
{
    add(combo, name,
        [this, combo, name] {
            const QSignalBlocker block(combo);
            if (combo->lineEdit())
                limit(combo->lineEdit(), name);
            TField* f = field(name);
            int index = -1;
            if (f && !f->IsNull()) {
                const QVariant v = f->AsVariant();
                for (int i = 0; i < combo->count() && index < 0; ++i) {
                    const QVariant d = combo->itemData(i);
                    // An item with data is matched by its data, one without by its text. The first
                    // match wins, and with none the index stays -1.
                    if (d.isValid() ? fieldValuesEqual(f->DataType(), d, v) : combo->itemText(i) == f->AsString())
                        index = i;
                }
            } else {
                // A blank first item stands for null.
                if (combo->count() > 0 && combo->itemText(0).isEmpty() && !combo->itemData(0).isValid())
                    index = 0;
            }
            // A value outside the list can still be shown as text in an editable combo; a fixed
            // one shows no selection.
            if (combo->isEditable() && index < 0)
                combo->setEditText(f ? f->AsString() : QString());
            else
                combo->setCurrentIndex(index);
        },
        [combo](bool ro) { combo->setEnabled(!ro); });
    // The activated signal comes from the user's choice and not from setCurrentIndex. An item
    // without data stores its text, and the blank one stores null.
    connect(combo, &QComboBox::activated, this, [this, combo, name](int index) {
        const QVariant d = combo->itemData(index);
        const QString text = combo->itemText(index);
        write(name, d.isValid() ? d : (text.isEmpty() ? QVariant() : QVariant(text)));
    });
}

void TFieldLinks::Link(QSpinBox* spin, const QString& name)
{
    add(spin, name,
        [this, spin, name] {
            const QSignalBlocker block(spin);
            TField* f = field(name);
            // Without a current row the box shows 0, or its nearest bound when 0 is out of range.
            spin->setValue(f ? f->AsInteger() : 0);
        },
        [spin](bool ro) { spin->setReadOnly(ro); });
    connect(spin, &QSpinBox::valueChanged, this, [this, name](int v) { write(name, qint64(v)); });
}

void TFieldLinks::Link(QAbstractButton* check, const QString& name)
{
    add(check, name,
        [this, check, name] {
            const QSignalBlocker block(check);
            TField* f = field(name);
            auto* box = qobject_cast<QCheckBox*>(check);
            // The partly checked state stands for null, in a tristate box only; the click handler
            // below maps it back to null.
            if (box && box->isTristate() && (!f || f->IsNull()))
                box->setCheckState(Qt::PartiallyChecked);
            else
                check->setChecked(f && f->AsBoolean());
        },
        [check](bool ro) { check->setEnabled(!ro); });
    // Unlike toggled, clicked is not emitted by setChecked, so only a press of the button writes.
    connect(check, &QAbstractButton::clicked, this, [this, check, name] {
        auto* box = qobject_cast<QCheckBox*>(check);
        if (box && box->checkState() == Qt::PartiallyChecked)
            write(name, QVariant());
        else
            write(name, check->isChecked());
    });
}

void TFieldLinks::LinkUser(QWidget* widget, const QString& name)
{
    // Links a widget of any class through the property it declares as its user property. A widget
    // without one is left unlinked.
    const QMetaProperty user = widget->metaObject()->userProperty();
    if (!user.isValid())
        return;
    add(widget, name,
        [this, widget, name, user] {
            const QSignalBlocker block(widget);
            TField* f = field(name);
            // For null the widget gets an empty value of the property's own type, which the
            // property can convert, rather than an untyped one.
            user.write(widget, f && !f->IsNull() ? f->AsVariant() : QVariant(user.metaType()));
        },
        [widget](bool ro) { widget->setEnabled(!ro); });
    // The notify signal is known only at run time, so it is connected by meta-method. The slot
    // takes no arguments and therefore fits whatever the signal carries; it finds the widget
    // through sender().
    if (user.hasNotifySignal())
        connect(widget, user.notifySignal(), this,
                metaObject()->method(metaObject()->indexOfSlot("userValueChanged()")));
}

void TFieldLinks::LinkCredential(QLineEdit* edit, const QString& name, std::function<QString(const QString&)> seal)
{
    edit->setEchoMode(QLineEdit::Password);
    // The sealed form of what is typed now; the editor keeps its text only while
    // the field still holds that.
    auto sealed = std::make_shared<QString>();
    // The stored value never reaches the editor; a placeholder tells that there is one. Typed text
    // survives a Reload while the edit is open and the field equals the sealed form. After a post
    // or cancel the dataset is browsing, so text and sealed form are both cleared.
    add(edit, name,
        [this, edit, name, sealed] {
            const QSignalBlocker block(edit);
            TField* f = field(name);
            const bool stored = f && !f->IsNull() && !f->AsString().isEmpty();
            // Once saved or dropped, what was typed goes as well.
            if (!f || sealed->isEmpty() || f->AsString() != *sealed || m_ds.State() == dsBrowse) {
                edit->clear();
                sealed->clear();
            }
            edit->setPlaceholderText(stored && sealed->isEmpty() ? QStringLiteral("(stored - type to replace)")
                                                                 : QString());
        },
        [edit](bool ro) { edit->setReadOnly(ro); });
    connect(edit, &QLineEdit::textChanged, this, [this, name, sealed, seal = std::move(seal)](const QString& text) {
        TField* f = m_ds.FindField(name);
        if (!f)
            return;
        if (text.isEmpty()) {
            sealed->clear();
            // Emptying the entry during an edit puts back the field's old value instead of storing
            // an empty credential.
            if (m_ds.State() == dsEdit)
                write(name, f->OldValue());
            return;
        }
        *sealed = seal(text);
        // The sealed form is kept before the write, because a refused write runs Reload, which
        // compares the field with it.
        write(name, *sealed);
    });
}

void TFieldLinks::userValueChanged()
{
    auto* widget = qobject_cast<QWidget*>(sender());
    if (!widget || m_showing)
        return;
    for (const Link_& l : m_links) {
        if (l.widget == widget) {
            const QVariant v = widget->metaObject()->userProperty().read(widget);
            // An empty text counts as null, while 0 and false are values and are stored.
            const bool empty = !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
            write(l.field, empty ? QVariant() : v);
            return;
        }
    }
}

QWidget* TFieldLinks::Editor(const QString& name) const
{
    // Names are compared without regard to case, and the first editor linked to the field is
    // returned when it has several.
    for (const Link_& l : m_links) {
        if (l.field.compare(name, Qt::CaseInsensitive) == 0)
            return l.widget;
    }
    return nullptr;
}

QStringList TFieldLinks::Fields() const
{
    QStringList out;
    for (const Link_& l : m_links)
        out << l.field;
    return out;
}

void TFieldLinks::Reload()
{
    // The former state is put back rather than cleared, so a call made while the flag is set does
    // not let writes through early.
    const bool was = m_showing;
    m_showing = true;
    for (const Link_& l : m_links) {
        // The closures hold the bare editor pointer, so a link whose widget is null must not be
        // run.
        if (!l.widget)
            continue;
        l.show();
        nameField(l.widget, l.field);
    }
    m_showing = was;
}

void TFieldLinks::nameField(QWidget* editor, const QString& name) const
{
    // A field without a caption of its own is called what its form calls it,
    // so that a message about its value names what the user sees.
    TField* f = m_ds.FindField(name);
    // A label equal to the field name is taken as not set; any other label is kept.
    if (!f || f->DisplayLabel() != f->FieldName())
        return;
    if (const QString caption = captionBeside(editor); !caption.isEmpty())
        f->SetDisplayLabel(caption);
}

void TFieldLinks::SetReadOnly(bool readOnly)
{
    // The flag makes write refuse as well, so a linked editor that still emits changes cannot
    // alter the row.
    m_readOnly = readOnly;
    for (const Link_& l : m_links) {
        if (l.widget)
            l.setReadOnly(readOnly);
    }
}

void TFieldLinks::FillCombo(QComboBox* combo, const TPickList& list, bool withBlank)
{
    const QSignalBlocker block(combo);
    combo->clear();
    // The blank item carries no data, which is how a linked combo recognises the choice that
    // stands for null. Refilling a linked combo does not select the field's value again; that
    // takes a Reload.
    if (withBlank)
        combo->addItem(QString());
    for (const TPickItem& item : list.Items())
        combo->addItem(item.Description, item.Value);
}

void TFieldLinks::dataSetChanged(TDataSet&, Change change, int, int)
{
    // The notification may come from write itself, where showing the field again would replace the
    // text being typed.
    if (m_showing)
        return;
    switch (change) {
    case Change::Reset:
    case Change::Scrolled:
    case Change::RowChanged:
    case Change::StateChanged:
    case Change::Inserted:
    case Change::Removed:
        Reload();
        break;
    default:
        break;
    }
}

QComboBox* NewLinkedCombo(TFieldLinks& links, const TPickList& list, QWidget* parent, const QString& name,
                          const QString& field, bool blank)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    // The items must be in place before the link, since linking shows the field at once and looks
    // for its value among them.
    TFieldLinks::FillCombo(c, list, blank);
    links.Link(c, field);
    return c;
}

QCheckBox* NewLinkedCheck(TFieldLinks& links, QWidget* parent, const QString& caption, const QString& name,
                          const QString& field)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    links.Link(c, field);
    return c;
}

} // namespace hlm
