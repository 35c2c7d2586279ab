#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace hlm {

// One shared display style of grids and forms: what it sets and nothing more.
struct TcxStyle {
    QString Name;
    std::optional<QFont> Font;
    QColor Color;     // background; invalid: left as it is
    QColor TextColor; // invalid: left as it is

    // The style's value for an item-model role (FontRole, BackgroundRole,
    // ForegroundRole); invalid for what the style leaves alone.
    QVariant Data(int role) const;
};

// The shared styles (cxStyleRepository): StatusColor1 .. StatusColor10,
// HLMDefault, StrikeOut, Normal, OrigInactiveColor, PieText, LargeBanner and
// MediumBanner. The status styles are built when asked for, from the colour
// source, so they follow the sale-status colours whenever those are reloaded.
class TStyleRepository {
public:
    // statusColour(n): the background of sale status n (1..10); invalid for none.
    using StatusColourSource = std::function<QColor(int)>;
    explicit TStyleRepository(StatusColourSource statusColour = {});

    static QStringList Names();
    bool Contains(const QString& name) const { return Names().contains(name); }
    // The style of that name; an empty style (setting nothing) for other names.
    TcxStyle Style(const QString& name) const;
    // StatusColorN: the status colour as background, and text in 255 or 0 per
    // component (255 where the background's is below 65). Other numbers: empty.
    TcxStyle StatusColor(int saleStatus) const;

private:
    StatusColourSource m_statusColour;
};

} // namespace hlm
