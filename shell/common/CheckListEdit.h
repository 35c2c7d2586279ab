#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QWidget>

class QCheckBox;
class QGridLayout;
class QMenu;
class QToolButton;

namespace hlm {

// How the ticks of a check list are kept in one column.
enum class TCheckListStore {
    Bits,      // an integer: item n ticked sets bit n; bits beyond the items are kept
    IndexText, // text: ";" then the ticked items' ids joined by "," (";0,1,5")
    TaggedIds, // text: "#" id "#," for each ticked item in list order ("#5#,#12#,"); empty for none
};

// A group of check boxes edited as one value, for a field link (its USER
// property is the stored value, an integer or a text as the store says).
class TCheckListEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged USER true)
public:
    explicit TCheckListEdit(TCheckListStore store, QWidget* parent = nullptr);

    // The items: caption and id (the bit of Bits is the item's position; the
    // ids count for IndexText and TaggedIds). Laid out in columns, row by row.
    void setItems(const QList<QPair<QString, int>>& items, int columns = 1);
    int count() const { return int(m_boxes.size()); }
    QCheckBox* box(int index) const { return m_boxes.value(index); }
    // An item the user cannot change here (it keeps the stored tick).
    void setItemEnabled(int index, bool enabled);

    QVariant value() const;
    void setValue(const QVariant& value);
    // The captions of the ticked items joined by ", "; emptyText when none.
    QString tickedText(const QString& emptyText = {}) const;

    // Shown closed, as a drop-down: a button that opens the check boxes and
    // says what is ticked (the items' short texts, else their captions, joined
    // by ", "; emptyText when nothing is).
    void setDropDown(const QString& emptyText, const QStringList& shortTexts = {});
    bool isDropDown() const { return m_button != nullptr; }
    QToolButton* dropButton() const { return m_button; }
    // What the closed drop-down shows.
    QString summaryText() const;

signals:
    void valueChanged();

private:
    TCheckListStore m_store;
    void updateSummary();

    QWidget* m_body = nullptr; // holds the check boxes
    QGridLayout* m_grid = nullptr;
    QToolButton* m_button = nullptr;
    QMenu* m_menu = nullptr;
    QString m_emptyText;
    QStringList m_shortTexts;
    QList<QCheckBox*> m_boxes;
    QList<int> m_ids;
    qint64 m_otherBits = 0; // Bits: what the items do not cover
};

} // namespace hlm
