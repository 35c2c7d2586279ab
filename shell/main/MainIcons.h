#pragma once

#include <QIcon>
#include <QString>

namespace hlm {

// The main window's icons: a simple white glyph on a coloured tile, drawn
// here so the program ships no image files. Unknown names give a plain tile.
// Glyphs: house, person, people, link, search, eye, chart, document, book,
// globe, screen, gauge, calendar, key, target, grid, wrench, funnel, pound,
// scales, mailalert, gear, upload, archive, card, lock, palette, help, mail,
// cascade, lifebuoy, bug, info, phone, fullscreen, contents, web.
QIcon MainIcon(const QString& glyph);

} // namespace hlm
