/*
 * Expands a typed K into three zeros by filtering the key presses of a line edit. The filter
 * passes single characters to CurrencyEditThousandsKeyPress and swallows the event only when that
 * changed the text; other keys go on as usual.
 */
#include "HWCurrencyEdit.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace hlm {

bool CurrencyEditThousandsKeyPress(QLineEdit* edit, QChar key)
{
    if (!edit || (key != QLatin1Char('K') && key != QLatin1Char('k')) || edit->hasSelectedText())
        return false;
    const QString text = edit->text();
    if (edit->cursorPosition() != text.size() || text.size() >= 4)
        return false;
    edit->setText(text + QStringLiteral("000"));
    edit->setCursorPosition(edit->text().size());
    // setText clears the modified flag, so it is set again to make the change count as the user's.
    edit->setModified(true);
    return true;
}

void CurrencyThousandsFilter::install(QWidget* moneyEdit)
{
    if (!moneyEdit)
        return;
    QLineEdit* edit = qobject_cast<QLineEdit*>(moneyEdit);
    if (!edit)
        edit = moneyEdit->findChild<QLineEdit*>();
    // The edit is the filter's parent, so the filter is deleted along with it.
    if (edit)
        edit->installEventFilter(new CurrencyThousandsFilter(edit));
}

bool CurrencyThousandsFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString typed = key->text();
        if (typed.size() == 1 && CurrencyEditThousandsKeyPress(qobject_cast<QLineEdit*>(watched), typed[0]))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace hlm
