/*
 * Turns a table of colour schemes into complete skins and puts them on the application and its
 * ribbon. FindSkin looks a name up in the table and makeSkin derives the palette, the ribbon
 * colours and the grid and group colours from that row. ApplySkin sets the result, touching the
 * application only where it differs. StoreUserSkinName writes a name to the database and applies
 * nothing, so a lasting change of skin takes both calls.
 */
#include "shell/common/Skins.h"

#include "shell/common/HWColour.h"
#include "platform/db/Sql.h"
#include "platform/db/TDBWithSession.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace hlm {

namespace {

// Colours are written as 0xRRGGBB. QColor ignores the alpha part of a QRgb, so they come out
// opaque although that byte is zero. The rows of the table below are filled by position, so the
// order of these members matters.
struct SkinColours {
    const char* name;
    QRgb window, text, base, accent, accentText, page, highlight;
    bool dark;
};

// Each skin is a window colour, a text colour, a content colour, the accent
// band of the ribbon and the tint of hovered and selected items.
const SkinColours Skins[] = {
    {"MoneyTwins", 0xf3f5f8, 0x202124, 0xffffff, 0x2b579a, 0xffffff, 0xf5f6f7, 0x3874c8, false},
    {"Office Silver", 0xeeeff1, 0x1f1f1f, 0xffffff, 0x5c6670, 0xffffff, 0xf4f5f6, 0x5c7fa6, false},
    {"Office Black", 0x2b2b2b, 0xe8e8e8, 0x333333, 0x1b1b1b, 0xf0f0f0, 0x3a3a3a, 0x4f8fd6, true},
    {"Lilian", 0xf6f3f8, 0x2a2230, 0xffffff, 0x7b4f9e, 0xffffff, 0xf8f5fa, 0x9467b8, false},
    {"Caramel", 0xf7f2ea, 0x2e2418, 0xfffdf9, 0x8a5a2b, 0xffffff, 0xfaf6ef, 0xb07a3c, false},
    {"Seven", 0xeef4f9, 0x1c2731, 0xffffff, 0x1f7a8c, 0xffffff, 0xf3f8fb, 0x2a92a6, false},
};

// Light skins derive their secondary shades from the row's own colours; dark ones mostly take
// fixed greys instead. The dark flag alone decides this, not the brightness of the colours, so it
// must agree with them.
THLMSkin makeSkin(const SkinColours& s)
{
    const QColor window(s.window), text(s.text), base(s.base), accent(s.accent), page(s.page), highlight(s.highlight);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, ContrastShade(base));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, s.dark ? window.lighter(125) : window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, s.dark ? QColor(0x45, 0x45, 0x45) : QColor(0xff, 0xff, 0xe8));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, s.dark ? QColor(0x90, 0x90, 0x90) : QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Link, s.dark ? QColor(0x7a, 0xb4, 0xff) : QColor(0x00, 0x55, 0xcc));
    const QColor disabled = s.dark ? QColor(0x80, 0x80, 0x80) : QColor(0xa0, 0xa0, 0xa0);
    // These must follow the general calls above: setColor without a group sets all the groups, so
    // in the reverse order the disabled greys would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);

    RibbonColours r;
    r.frame = accent;
    r.frameText = QColor(s.accentText);
    r.page = page;
    r.pageText = text;
    r.caption = s.dark ? QColor(0xa8, 0xa8, 0xa8) : QColor(0x6a, 0x6a, 0x6a);
    r.line = s.dark ? QColor(0x4a, 0x4a, 0x4a) : DarkenColour(page, 12);
    r.hover = s.dark ? QColor(0x4a, 0x4a, 0x4a) : LightenColour(highlight, 82);
    r.pressed = s.dark ? QColor(0x55, 0x55, 0x55) : LightenColour(highlight, 68);
    r.context = QColor(0xf0, 0xa3, 0x0a);
    // The values follow the member order of THLMSkin. The last two are both QColor, content then
    // group, so swapping them would still compile.
    return {QString::fromLatin1(s.name), p, r, base, s.dark ? window.lighter(115) : DarkenColour(window, 3)};
}

} // namespace

QFont SkinFont()
{
    QFont face;
    // Qt takes the first of these families that is installed, so the order is the order of
    // preference.
    face.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    face.setPointSize(9);
    return face;
}

QStringList SkinNames()
{
    QStringList out;
    for (const SkinColours& s : Skins)
        out.append(QString::fromLatin1(s.name));
    return out;
}

// Case does not matter: "office black" finds "Office Black", and the skin returned carries the
// table's spelling.
std::optional<THLMSkin> FindSkin(const QString& name)
{
    for (const SkinColours& s : Skins) {
        if (name.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return makeSkin(s);
    }
    return std::nullopt;
}

bool ApplySkin(const QString& name, Ribbon* ribbon)
{
    const std::optional<THLMSkin> skin = FindSkin(name);
    if (!skin)
        return false;
    // Each change below polishes every widget of the program again, which takes
    // tens of milliseconds once the main window is built: only what differs is set
    // (at login the user's skin is most often the one already shown).
    if (qApp) {
        if (QApplication::style()->name().compare(QLatin1String("Fusion"), Qt::CaseInsensitive) != 0) {
            // create returns null when the style is not available, and then the present style
            // stays. QApplication takes ownership of the new one.
            if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
                QApplication::setStyle(fusion);
        }
        if (QApplication::palette() != skin->palette)
            QApplication::setPalette(skin->palette);
        if (QApplication::font() != SkinFont())
            QApplication::setFont(SkinFont());
    }
    // The ribbon gets its colours and face on each call, even when the application already wears
    // the skin.
    if (ribbon) {
        ribbon->setColours(skin->ribbon);
        ribbon->setTextFont(SkinFont());
    }
    return true;
}

// The values are bound in the order of the question marks, skin name first. The name is not
// checked against the table.
void StoreUserSkinName(const QString& userGUID, const QString& skinName)
{
    TDBWithSession s;
    sql::exec(s.db(), QStringLiteral("UPDATE Users SET SkinName = ? WHERE \"GUID\" = ?"), {skinName, userGUID});
}

} // namespace hlm
