#pragma once

#include "platform/db/Dataset.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QWidget;

namespace hlm {

class TPickList;

// What a number edit's text stands for in a field of the type: money as typed
// ("£1,250", "325k" for thousands), other numbers plain; invalid when the text
// is not a number of the type.
QVariant NumberEntryValue(TFieldType type, const QString& text);
// The message that refuses such a text.
QString NumberEntryRefusal(TFieldType type, const QString& text);

// Binds the editors of a record page to the fields of one dataset, both ways:
// the editors show the current row as it moves, is edited, posted or
// cancelled; a change the user makes puts the dataset into edit (its
// BeforeEdit may refuse) and writes the field at once, so a save never misses
// a change still sitting in an editor. Empty text is stored as null.
// A line editor of a text column holds no more than the column does (its size
// as the catalogue declared it); combo boxes, spin boxes and date editors take
// the mouse wheel only once they have the focus. A field without a caption
// of its own takes the one its form shows beside the editor.
class TFieldLinks : public QObject, private TDataSetObserver {
    Q_OBJECT
public:
    explicit TFieldLinks(TDataSet& ds, QObject* parent = nullptr);
    ~TFieldLinks() override;

    TDataSet& DataSet() const { return m_ds; }

    // Text fields; money fields show "£250,000" and take "250000", "£250,000"
    // or "250K"-style entries already widened by the thousands shortcut.
    void Link(QLineEdit* edit, const QString& field);
    void Link(QPlainTextEdit* edit, const QString& field);
    // Item data (Qt::UserRole) is the stored value; items without data store their text.
    void Link(QComboBox* combo, const QString& field);
    void Link(QSpinBox* spin, const QString& field);
    // A checkable button; a tri-state check box shows null as partly checked.
    void Link(QAbstractButton* check, const QString& field);
    // Any widget whose USER property holds the value (date editors, say).
    void LinkUser(QWidget* widget, const QString& field);
    // A credential: the stored value is never put into the editor. The editor
    // stays empty (its placeholder tells whether one is stored); what the user
    // types is stored as seal makes it (sealed with the installation's key),
    // and emptying the editor again brings back the value the edit began with.
    void LinkCredential(QLineEdit* edit, const QString& field, std::function<QString(const QString&)> seal);

    // Fills a combo from a shared pick list: descriptions shown, values stored.
    static void FillCombo(QComboBox* combo, const TPickList& list, bool withBlank = true);

    // Shows the current row in every editor again.
    void Reload();
    // Every editor read-only (archive mode) or editable again.
    void SetReadOnly(bool readOnly);
    bool ReadOnly() const { return m_readOnly; }
    // The editor linked to a field, or nullptr.
    QWidget* Editor(const QString& field) const;
    // The linked fields, in the order they were linked.
    QStringList Fields() const;
    // How many characters the field's column holds; 0 for no limit (not text).
    int TextLimit(const QString& field) const;

    // After every write of a field by an editor: the field's name.
    std::function<void(const QString& field)> OnFieldChanged;

private slots:
    void userValueChanged();

private:
    struct Link_ {
        QPointer<QWidget> widget;
        QString field;
        std::function<void()> show;
        std::function<void(bool)> setReadOnly;
    };
    void add(QWidget* w, const QString& field, std::function<void()> show, std::function<void(bool)> ro);
    // Writes a value the user entered; false when the dataset refused the edit.
    bool write(const QString& field, const QVariant& value);
    TField* field(const QString& name) const;
    void limit(QLineEdit* edit, const QString& name) const;
    void nameField(QWidget* editor, const QString& name) const;
    void dataSetChanged(TDataSet& ds, Change change, int first, int last) override;

    TDataSet& m_ds;
    QList<Link_> m_links;
    bool m_showing = false;
    bool m_readOnly = false;
};

// Editors made and bound to a field in one step: a combo of a shared pick list
// (with a blank first item when asked), and a check box with its caption.
QComboBox* NewLinkedCombo(TFieldLinks& links, const TPickList& list, QWidget* parent, const QString& name,
                          const QString& field, bool blank = true);
QCheckBox* NewLinkedCheck(TFieldLinks& links, QWidget* parent, const QString& caption, const QString& name,
                          const QString& field);

} // namespace hlm
