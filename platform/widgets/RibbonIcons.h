#pragma once

#include <QIcon>
#include <QString>

namespace hlm {

// The icons built into the program (a free icon theme, see icons/SOURCE.txt),
// by their theme name ("document-save"); a null icon for a name not built in.
QIcon BuiltInIcon(const QString& name);

// The theme name of the icon a command shows, chosen by the words of its
// caption ("Save & Exit" saves, "Print Preview" previews, "Add Vendor" adds);
// a general one when no word is known. Never empty.
QString CommandIconName(const QString& caption);

// BuiltInIcon(CommandIconName(caption)).
QIcon CommandIcon(const QString& caption);

} // namespace hlm
