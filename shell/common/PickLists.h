#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <stdexcept>

namespace hlm {

// One entry of a pick list: what is shown, the value stored, and a picture
// (an index into the shared image lists; -1 for none).
struct TPickItem {
    QString Description;
    QVariant Value;
    int ImageIndex = -1;
};

// How a list is edited.
enum class TPickKind {
    ImageCombo, // description + value (+ picture): the value is stored
    TextList,   // a plain list of names: the name itself is stored
    CheckList,  // a set of ticks: the value is the sum of the ticked items' bits
};

// A shared vocabulary of the grids and forms: the data module's editor definitions.
// Items keep the order they were added in. A change (Clear, Add, Assign) tells the
// bound editors through changed(); BeginUpdate/EndUpdate bundle a refill into one.
class TPickList : public QObject {
    Q_OBJECT

public:
    explicit TPickList(const QString& name, TPickKind kind = TPickKind::ImageCombo, QObject* parent = nullptr);

    QString Name() const { return objectName(); }
    TPickKind Kind() const { return m_kind; }
    const QList<TPickItem>& Items() const { return m_items; }
    int Count() const { return int(m_items.size()); }
    const TPickItem& Item(int i) const { return m_items.at(i); }

    void Clear();
    void Add(const QString& description, const QVariant& value, int imageIndex = -1);
    void Assign(const TPickList& other); // the items only
    void BeginUpdate();
    void EndUpdate();

    // The first item whose value equals value (numbers compare as numbers, a null
    // value matches an item without a value); -1 when none.
    int IndexOfValue(const QVariant& value) const;
    // The description of that item; empty when none.
    QString DescriptionOf(const QVariant& value) const;
    // The value of the first item with this description (ignoring case); invalid when none.
    QVariant ValueOf(const QString& description) const;
    QStringList Descriptions() const;

    // Editor settings.
    int DropDownRows = 8;
    bool ReadOnly = false;      // shows the value, never drops down
    bool PicturesOnly = false;  // shows the picture without the description
    bool Sorted = false;        // the editor shows the items sorted by description
    // Free use by the loaders: the position of the default entry (999 none).
    int Tag = 0;
    // CheckList: the text shown when nothing is ticked.
    QString EmptySelectionText;

signals:
    void changed();

private:
    void touch();
    TPickKind m_kind;
    QList<TPickItem> m_items;
    int m_updating = 0;
    bool m_dirty = false;
};

// CheckList: the descriptions of the ticked items of a bit set, joined by ", ";
// the list's empty-selection text when none is ticked.
QString CheckListText(const TPickList& list, qint64 bits);

// The description of the item whose value equals value; empty when none.
QString GetImageComboDescription(const TPickList& list, const QVariant& value);

class EPickListError : public std::runtime_error {
public:
    explicit EPickListError(const QString& name);
};

// Every pick list by name; the owner (the data module) keeps them for the program's life.
class TPickLists {
public:
    TPickLists();
    ~TPickLists();
    TPickLists(const TPickLists&) = delete;
    TPickLists& operator=(const TPickLists&) = delete;

    // Adds an empty list (or returns the one of that name).
    TPickList& Define(const QString& name, TPickKind kind = TPickKind::ImageCombo);
    // Throws EPickListError for a name that is not defined.
    TPickList& operator[](const QString& name) const;
    TPickList* Find(const QString& name) const;
    QStringList Names() const;

private:
    QList<TPickList*> m_order;
    QHash<QString, TPickList*> m_byName;
};

// Defines every shared list: the fixed vocabularies with their items, and the
// lists the settings loaders fill, empty.
void DefineSharedPickLists(TPickLists& lists);

// Item model over a list, for combo boxes and grid editors: the description for
// display, the value under Qt::UserRole, the picture index under Qt::UserRole + 1.
// Follows the list's changes.
class TPickListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit TPickListModel(TPickList& list, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    TPickList* m_list;
};

} // namespace hlm
