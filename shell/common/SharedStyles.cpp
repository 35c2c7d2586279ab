/*
 * Supplies named display styles that grids and forms can share. A caller asks TStyleRepository for
 * a style by name or sale status and passes item-model roles to its Data method. Status colours
 * come from the function given to the constructor and are fetched at each request, while the other
 * styles are fixed in Style. A style sets only some of its parts, and the rest stay unset.
 */
#include "shell/common/SharedStyles.h"

#include "shell/common/HWColour.h"

#include <QBrush>

namespace hlm {

namespace {

const QString kStatusPrefix = QStringLiteral("StatusColor");

QFont bannerFont(int points)
{
    QFont f(QStringLiteral("Arial"), points);
    f.setBold(true);
    return f;
}

} // namespace

// An unset part gives an invalid QVariant, which an item view takes as "use the default".
QVariant TcxStyle::Data(int role) const
{
    switch (role) {
    case Qt::FontRole:
        return Font ? QVariant(*Font) : QVariant();
    case Qt::BackgroundRole:
        return Color.isValid() ? QVariant(QBrush(Color)) : QVariant();
    case Qt::ForegroundRole:
        return TextColor.isValid() ? QVariant(QBrush(TextColor)) : QVariant();
    default:
        return {};
    }
}

TStyleRepository::TStyleRepository(StatusColourSource statusColour) : m_statusColour(std::move(statusColour)) {}

// Contains and the status check in Style both rely on this list, so a new style needs its name
// here as well as a branch in Style.
QStringList TStyleRepository::Names()
{
    QStringList names;
    for (int n = 1; n <= 10; ++n)
        names << kStatusPrefix + QString::number(n);
    names << QStringLiteral("HLMDefault") << QStringLiteral("StrikeOut") << QStringLiteral("Normal")
          << QStringLiteral("OrigInactiveColor") << QStringLiteral("PieText") << QStringLiteral("LargeBanner")
          << QStringLiteral("MediumBanner");
    return names;
}

TcxStyle TStyleRepository::StatusColor(int saleStatus) const
{
    TcxStyle s;
    s.Name = kStatusPrefix + QString::number(saleStatus);
    // A number outside 1 to 10, or a missing colour source, gives a style with a name but no
    // colours: 11 yields just "StatusColor11".
    if (saleStatus < 1 || saleStatus > 10 || !m_statusColour)
        return s;
    const QColor back = m_statusColour(saleStatus);
    if (!back.isValid())
        return s;
    s.Color = back;
    s.TextColor = StatusTextColor(back);
    return s;
}

TcxStyle TStyleRepository::Style(const QString& name) const
{
    if (name.startsWith(kStatusPrefix)) {
        bool ok = false;
        const int n = name.mid(kStatusPrefix.size()).toInt(&ok);
        // Comparing the whole name refuses spellings that merely parse as a number:
        // "StatusColor05" gives 5 but is not in the list, so it ends as an empty style.
        if (ok && Names().contains(name))
            return StatusColor(n);
    }
    TcxStyle s;
    s.Name = name;
    if (name == QLatin1String("HLMDefault")) {
        s.Color = Qt::white;
        s.TextColor = Qt::black;
    } else if (name == QLatin1String("StrikeOut")) {
        QFont f;
        f.setStrikeOut(true);
        s.Font = f;
    } else if (name == QLatin1String("Normal")) {
        QFont f;
        f.setStrikeOut(false);
        s.Font = f;
    } else if (name == QLatin1String("OrigInactiveColor")) {
        // A selected row of a grid without focus, as the grids draw it by default.
        s.Color = QColor(0xF0, 0xF0, 0xF0);
        s.TextColor = Qt::black;
    } else if (name == QLatin1String("PieText")) {
        s.TextColor = Qt::white;
    } else if (name == QLatin1String("LargeBanner")) {
        s.Font = bannerFont(16);
    } else if (name == QLatin1String("MediumBanner")) {
        s.Font = bannerFont(12);
    }
    return s;
}

} // namespace hlm
