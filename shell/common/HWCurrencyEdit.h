#pragma once

#include <QChar>
#include <QObject>

class QLineEdit;
class QWidget;

namespace hlm {

// The thousands shortcut of money edits: a K (either case) typed at the end of an
// entry shorter than 4 characters, with nothing selected, appends "000", puts
// the caret at the end and marks the edit modified (25 then K gives 25000).
// Returns whether it did; the key itself is left to the edit.
bool CurrencyEditThousandsKeyPress(QLineEdit* edit, QChar key);

// Installs the shortcut on a money edit (a QLineEdit, or a spin box through its
// line edit). A K that was turned into "000" is consumed, so it never reaches
// the edit as a letter.
class CurrencyThousandsFilter : public QObject {
    Q_OBJECT
public:
    static void install(QWidget* moneyEdit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CurrencyThousandsFilter(QObject* parent) : QObject(parent) {}
};

} // namespace hlm
