#pragma once

#include "platform/widgets/Ribbon.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <optional>

namespace hlm {

// A skin: the program's look as a Qt style, a palette and the ribbon's colours.
struct THLMSkin {
    QString name;
    QPalette palette;
    RibbonColours ribbon;
    QColor content; // grid rows: odd rows this, even rows its contrast shade
    QColor group;   // background of group boxes and of the dialogs that take the skin
};

// The colour scheme the program wears until a skin is applied.
inline const QString DefaultSkinName = QStringLiteral("MoneyTwins");

// The program's face: compact enough for every ribbon group on a 1280-pixel screen.
QFont SkinFont();

// The skins the user may choose from, in gallery order.
QStringList SkinNames();
std::optional<THLMSkin> FindSkin(const QString& name);

// Applies the skin to the application (style, palette, face, the grids' banded rows
// through Base and AlternateBase) and to the ribbon when one is given. False,
// and nothing changes, when there is no skin of that name.
bool ApplySkin(const QString& name, Ribbon* ribbon = nullptr);

// Stores the skin as the user's choice (Users.SkinName of the user's row).
// Throws DbError.
void StoreUserSkinName(const QString& userGUID, const QString& skinName);

} // namespace hlm
