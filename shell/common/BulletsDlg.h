// "Bullets": the bullet or numbering of the paragraphs the cursor or
// selection touches, its level, and the text around a number.
#pragma once

#include "shell/common/FormatDialog.h"

#include <QTextListFormat>

class QLineEdit;
class QSpinBox;
class QTextCursor;

namespace hlm {

struct TBulletValues {
    // ListStyleUndefined: no bullet or number.
    QTextListFormat::Style style = QTextListFormat::ListStyleUndefined;
    int level = 1;
    QString prefix;
    QString suffix = QStringLiteral(".");
    bool operator==(const TBulletValues&) const = default;
};

TBulletValues BulletValuesAt(const QTextCursor& cursor);
// Puts the paragraphs the selection touches into one list of that kind (the
// list they are in changes kind), or out of their lists; one change.
void ApplyBulletValues(QTextCursor cursor, const TBulletValues& v);

class TBulletsForm : public TFormatDialog {
    Q_OBJECT
public:
    TBulletsForm(QWidget* owner, const TBulletValues& values);
    TBulletValues Values() const;

    QComboBox* cbStyle = nullptr;
    QSpinBox* edLevel = nullptr;
    QLineEdit* edPrefix = nullptr;
    QLineEdit* edSuffix = nullptr;
};

} // namespace hlm
