#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace hlm {

// A user's arrangement of a grid: each column's place, width and visibility
// (columns by their names), the sort text and the grouped column.
struct TGridLayout {
    struct Column {
        QString Name;
        int Position = 0; // left to right among all columns
        int Width = 0;
        bool Visible = true;
    };
    QList<Column> Columns;
    QString Sort;  // "Field;Other DESC"
    QString Group; // column name; empty for none
};

// The stored text of a layout (JSON with a version tag), and back; nothing for
// text that is not a layout of a version this program reads.
QString GridLayoutToText(const TGridLayout& layout);
std::optional<TGridLayout> GridLayoutFromText(const QString& text);

// Where layouts are kept: one text per user and grid name.
class TGridLayoutStore {
public:
    virtual ~TGridLayoutStore() = default;
    // Empty when nothing is kept.
    virtual QString Load(const QString& user, const QString& grid) = 0;
    virtual void Save(const QString& user, const QString& grid, const QString& layout) = 0;
};

// Kept in memory only (tests, and windows that keep no layout).
class TMemGridLayoutStore : public TGridLayoutStore {
public:
    QString Load(const QString& user, const QString& grid) override { return m_texts.value(key(user, grid)); }
    void Save(const QString& user, const QString& grid, const QString& layout) override
    {
        m_texts.insert(key(user, grid), layout);
    }

private:
    static QString key(const QString& user, const QString& grid) { return user + QChar(0x1f) + grid; }
    QHash<QString, QString> m_texts;
};

// Kept in a settings file the program opens (the current user's registry
// stand-in): group "<group>/<user>/<grid>", value "Layout" (the group as the
// settings spell it, "/" between its parts).
class TSettingsGridLayoutStore : public TGridLayoutStore {
public:
    TSettingsGridLayoutStore(std::function<std::unique_ptr<QSettings>()> open, const QString& group = QStringLiteral("Grids"));
    QString Load(const QString& user, const QString& grid) override;
    void Save(const QString& user, const QString& grid, const QString& layout) override;

private:
    QString groupOf(const QString& user, const QString& grid) const;
    std::function<std::unique_ptr<QSettings>()> m_open;
    QString m_group;
};

} // namespace hlm
