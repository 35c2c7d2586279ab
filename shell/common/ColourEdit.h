#pragma once

#include <QColor>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <optional>

class QPushButton;

namespace hlm {

// A colour as the settings tables keep it: red in the low byte, then green,
// then blue (0x00BBGGRR).
qint64 TColorFromColor(const QColor& colour);

// Asks for a colour in the colour dialog, through the program's dialog runner,
// starting from initial (white when it is not valid); an invalid colour when the
// user cancels.
QColor ChooseColour(QWidget* owner, const QColor& initial);

// A colour picker for a field link (its USER property is the stored colour
// integer). The button shows the colour; pressing it asks for another through
// the program's dialog runner. With a default value set, "Use Default" stores
// that value, shown as the default's text instead of a colour.
class TColourEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged USER true)
public:
    explicit TColourEdit(QWidget* parent = nullptr);

    void setDefaultValue(qint64 value, const QString& text);
    QVariant value() const;
    void setValue(const QVariant& value);
    // What the user picks, as picking does (tests and the dialog both end here).
    void pick(const QColor& colour);
    void useDefault();
    QColor colour() const;
    QPushButton* button() const { return m_button; }
    QPushButton* defaultButton() const { return m_default; }
    // Asks for a colour in the colour dialog.
    void choose();

signals:
    void valueChanged();

private:
    void show_();
    QVariant m_value;
    std::optional<qint64> m_defaultValue;
    QString m_defaultText;
    QPushButton* m_button = nullptr;
    QPushButton* m_default = nullptr;
};

} // namespace hlm
