#pragma once

#include "Dataset.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QWidget;

namespace hlm {

// Editors of a record's fields (the detail side of an administration window):
// each editor shows its field of the dataset's current row, and the first
// change the user makes puts the row into editing. What is typed stays in the
// editors until Store writes it into the row (the window checks the typed text
// first, so "abc" in a number field is refused with a message rather than
// thrown), and Cancel or a move to another row shows the row's values again.
class TFieldPanel : public QObject, public TDataSetObserver {
    Q_OBJECT
public:
    using Items = QList<QPair<QString, QVariant>>; // text, stored value

    explicit TFieldPanel(QWidget* parent);
    ~TFieldPanel() override;

    void SetDataSet(TDataSet* ds);

    QLineEdit* AddLine(const QString& field, int maxLength = 0, bool upperCase = false, bool masked = false);
    QCheckBox* AddCheck(const QString& field, const QString& caption);
    QComboBox* AddCombo(const QString& field, const Items& items);
    QSpinBox* AddSpin(const QString& field, int minimum, int maximum);
    QPlainTextEdit* AddMemo(const QString& field, bool readOnly);
    QWidget* Editor(const QString& field) const { return m_editors.value(field.toLower()); }

    // The editor's value as typed: text, bool, the combo's stored value, a number.
    QVariant EditorValue(const QString& field) const;
    // Shows the current row (empty editors without one).
    void Load();
    // Writes every editor into the current row, which must be in edit or insert
    // state; EDataSetError when a value does not fit its field.
    void Store();
    void SetEnabled(bool enabled);

    void dataSetChanged(TDataSet& ds, Change change, int first, int last) override;

private:
    void edited();
    void add(const QString& field, QWidget* editor);
    TDataSet* m_ds = nullptr;
    QWidget* m_parent;
    QHash<QString, QWidget*> m_editors; // by lower-case field name
    QList<QString> m_order;
    bool m_busy = false;
};

} // namespace hlm
