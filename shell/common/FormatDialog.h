// The shape of the letter view's small format dialogs: rows of captioned
// edits, then OK and Cancel. Lengths are shown in centimetres and kept in the
// document's pixels (96 to the inch).
#pragma once

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QVBoxLayout;

namespace hlm {

inline constexpr double DocPixelsPerCm = 96.0 / 2.54;

class TFormatDialog : public QDialog {
    Q_OBJECT
public:
    TFormatDialog(QWidget* owner, const QString& caption, const QString& name);

protected:
    // A row of the form: a number edit with its caption, showing the value
    // times scale (a unit of its own), within min and max as shown.
    QDoubleSpinBox* addNumber(const QString& caption, const QString& name, double value, double scale, double min,
                              double max, const QString& suffix, int decimals = 2);
    // A row holding a length, shown in centimetres, given and read in pixels.
    QDoubleSpinBox* addLength(const QString& caption, const QString& name, double pixels, double minCm, double maxCm);
    QComboBox* addChoice(const QString& caption, const QString& name, const QStringList& items, int current);
    // The value of a number row, in the unit it was given in: the value given
    // itself while the edit still shows it, so that rounding for display
    // changes nothing the user left alone.
    static double valueOf(const QDoubleSpinBox* box);
    // Call once the rows are in: OK and Cancel go under them.
    void finish();

    QVBoxLayout* layout = nullptr;
    QFormLayout* form = nullptr;
};

} // namespace hlm
