#pragma once

#include <QString>

namespace hlm {

// A stored letter (HTML) without its pictures: every <img> element removed and,
// since the letter is kept for the record only, its merge fields turned into
// their plain text («NAME» stays, the field's link goes). A letter with no
// picture comes back unchanged. images receives the number of pictures removed.
QString StripLetterImages(const QString& html, int* images = nullptr);

} // namespace hlm
