/*
 * Turns a grid layout into compact JSON text and back, and keeps such texts in settings under a
 * user and a grid name. The store passes the text through without parsing it, so a bad or outdated
 * layout is noticed only in GridLayoutFromText. Load and Save each open their own settings object
 * through m_open and release it on return, so no handle is held between calls.
 */
#include "platform/widgets/GridLayout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

namespace hlm {

namespace {

// Written into each text and compared on reading; raising it makes every layout stored before
// unreadable.
constexpr int kLayoutVersion = 1;

// A name as one settings group: the separators of groups cannot be part of it.
QString groupPart(QString s)
{
    s.replace(QLatin1Char('/'), QLatin1Char('_'));
    s.replace(QLatin1Char('\\'), QLatin1Char('_'));
    // An empty name would leave an empty part in the settings path, so it becomes "_".
    return s.isEmpty() ? QStringLiteral("_") : s;
}

} // namespace

QString GridLayoutToText(const TGridLayout& layout)
{
    QJsonArray cols;
    for (const TGridLayout::Column& c : layout.Columns)
        cols.append(QJsonObject{{QStringLiteral("name"), c.Name},
                                {QStringLiteral("position"), c.Position},
                                {QStringLiteral("width"), c.Width},
                                {QStringLiteral("visible"), c.Visible}});
    const QJsonObject o{{QStringLiteral("version"), kLayoutVersion},
                        {QStringLiteral("columns"), cols},
                        {QStringLiteral("sort"), layout.Sort},
                        {QStringLiteral("group"), layout.Group}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

std::optional<TGridLayout> GridLayoutFromText(const QString& text)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    // A missing or non-numeric version reads as 0 and is refused as well.
    if (o.value(QStringLiteral("version")).toInt() != kLayoutVersion)
        return std::nullopt;
    TGridLayout layout;
    for (const QJsonValue& v : o.value(QStringLiteral("columns")).toArray()) {
        const QJsonObject c = v.toObject();
        TGridLayout::Column col;
        col.Name = c.value(QStringLiteral("name")).toString();
        col.Position = c.value(QStringLiteral("position")).toInt();
        col.Width = c.value(QStringLiteral("width")).toInt();
        // Missing fields fall back to defaults: position and width to 0, visible to true, so a
        // column is hidden only when the text says so.
        col.Visible = c.value(QStringLiteral("visible")).toBool(true);
        // Columns are matched by name, so an entry without one is dropped while the rest of the
        // layout is kept.
        if (!col.Name.isEmpty())
            layout.Columns << col;
    }
    layout.Sort = o.value(QStringLiteral("sort")).toString();
    layout.Group = o.value(QStringLiteral("group")).toString();
    return layout;
}

TSettingsGridLayoutStore::TSettingsGridLayoutStore(std::function<std::unique_ptr<QSettings>()> open, const QString& group)
    : m_open(std::move(open)), m_group(group)
{
}

// With group "Grids", user "user1" and grid "Sales/Open" this gives "Grids/user1/Sales_Open".
// m_group is used as given, so it may itself hold several parts.
QString TSettingsGridLayoutStore::groupOf(const QString& user, const QString& grid) const
{
    return m_group + QLatin1Char('/') + groupPart(user) + QLatin1Char('/') + groupPart(grid);
}

// Returns an empty text both when the settings cannot be opened and when nothing is stored.
QString TSettingsGridLayoutStore::Load(const QString& user, const QString& grid)
{
    const std::unique_ptr<QSettings> s = m_open();
    if (!s)
        return {};
    return s->value(groupOf(user, grid) + QStringLiteral("/Layout")).toString();
}

void TSettingsGridLayoutStore::Save(const QString& user, const QString& grid, const QString& layout)
{
    const std::unique_ptr<QSettings> s = m_open();
    if (!s)
        return;
    s->setValue(groupOf(user, grid) + QStringLiteral("/Layout"), layout);
    // Writes the value out at once, so a Load through another settings object can find it.
    s->sync();
}

} // namespace hlm
