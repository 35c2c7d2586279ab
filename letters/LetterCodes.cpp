/*
 * Gives display words for stored letter codes; a method number outside the enumeration reads as
 * Unknown, just as 0 does, and the draft flag becomes Draft or Sent.
 */
#include "LetterCodes.h"

namespace hlm::letters {

QString SendMethodCaption(int method)
{
    switch (SendMethod(method)) {
    case SendMethod::Letter:
        return QStringLiteral("Letter");
    case SendMethod::Email:
        return QStringLiteral("Email");
    case SendMethod::Text:
        return QStringLiteral("Text");
    case SendMethod::Unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

QString DraftCaption(bool draft)
{
    return draft ? QStringLiteral("Draft") : QStringLiteral("Sent");
}

} // namespace hlm::letters
