/*
 * Holds a colour as one integer behind a button that doubles as a swatch. Picking in the dialog
 * and taking the default both store the integer, redraw through show_ and emit valueChanged;
 * setValue stores and redraws without the signal, so a value set by code does not look like an
 * edit by the user.
 */
#include "ColourEdit.h"

#include "DataModule.h"
#include "DialogRunner.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QPixmap>
#include <QPushButton>

namespace hlm {

qint64 TColorFromColor(const QColor& c)
{
    // Orange (255, 128, 0) gives 255 + 128 * 256 = 33023; alpha is dropped.
    return qint64(c.red()) | (qint64(c.green()) << 8) | (qint64(c.blue()) << 16);
}

TColourEdit::TColourEdit(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_button = new QPushButton(this);
    m_button->setMinimumWidth(120);
    row->addWidget(m_button);
    m_default = new QPushButton(QStringLiteral("Use Default"), this);
    m_default->hide();
    row->addWidget(m_default);
    row->addStretch();
    connect(m_button, &QPushButton::clicked, this, &TColourEdit::choose);
    connect(m_default, &QPushButton::clicked, this, &TColourEdit::useDefault);
    show_();
}

void TColourEdit::setDefaultValue(qint64 value, const QString& text)
{
    m_defaultValue = value;
    m_defaultText = text;
    m_default->show();
    show_();
}

QVariant TColourEdit::value() const
{
    return m_value;
}

void TColourEdit::setValue(const QVariant& value)
{
    // A null value stays null instead of turning into 0, which is black.
    m_value = value.isValid() && !value.isNull() ? QVariant(value.toLongLong()) : QVariant();
    show_();
}

QColor TColourEdit::colour() const
{
    // The default counts as no colour even when its number would decode to one, so the dialog then
    // starts from white and the button shows text.
    if (!m_value.isValid() || (m_defaultValue && m_value.toLongLong() == *m_defaultValue))
        return {};
    return ColorFromTColor(m_value.toLongLong());
}

void TColourEdit::pick(const QColor& colour)
{
    if (!colour.isValid())
        return;
    m_value = TColorFromColor(colour);
    show_();
    emit valueChanged();
}

void TColourEdit::useDefault()
{
    if (!m_defaultValue)
        return;
    m_value = *m_defaultValue;
    show_();
    emit valueChanged();
}

QColor ChooseColour(QWidget* owner, const QColor& initial)
{
    QColorDialog dlg(initial.isValid() ? initial : QColor(Qt::white), owner);
    return RunModal(dlg) == QDialog::Accepted ? dlg.selectedColor() : QColor();
}

void TColourEdit::choose()
{
    const QColor chosen = ChooseColour(this, colour());
    if (chosen.isValid())
        pick(chosen);
}

void TColourEdit::show_()
{
    const QColor c = colour();
    if (!c.isValid()) {
        m_button->setIcon({});
        // Only the default has a caption here; an unset value leaves the button blank.
        m_button->setText(m_defaultValue && m_value.isValid() && m_value.toLongLong() == *m_defaultValue
                              ? m_defaultText
                              : QString());
        return;
    }
    QPixmap swatch(28, 14);
    swatch.fill(c);
    m_button->setIcon(swatch);
    m_button->setIconSize(swatch.size());
    m_button->setText(c.name().toUpper());
}

} // namespace hlm
