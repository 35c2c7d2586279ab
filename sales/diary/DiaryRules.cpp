/*
 * Answers two questions from an entry's kind code: whether it may be changed while certain windows
 * are open, and which image it gets.
 */
#include "sales/diary/DiaryRules.h"

#include "sales/diary/DiaryStore.h"

namespace hlm::diary {

QString EditRefusal(const TDiaryEntry& entry, bool viewingsOpen, bool propertyOpen)
{
    const QString& kind = entry.AppointType;
    if (kind == QLatin1String("V") && viewingsOpen)
        return QStringLiteral("Viewing appointments cannot be changed when the Viewings screen is open!");
    // An entry without a property has nothing to clash with, so propertyOpen is then ignored.
    if ((kind == QLatin1String("L") || kind == QLatin1String("S") || kind == QLatin1String("C"))
        && !entry.HouseGUID.isEmpty() && propertyOpen)
        return QStringLiteral("Survey or Valuation appointments cannot be changed when the Properties screen is open "
                              "and focused to this property!");
    return {};
}

int KindImage(const QString& appointType)
{
    static const QString kinds = QStringLiteral("VLSC");
    // The place in the string is the image number: "S" gives 2.
    const int i = appointType.size() == 1 ? int(kinds.indexOf(appointType.at(0))) : -1;
    return i >= 0 ? i : 4;
}

} // namespace hlm::diary
