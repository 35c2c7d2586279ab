/*
 * Answers questions about settings already held in memory, without changing them or reaching a
 * database. The class lookups scan their lists from the front, so results keep the loaded order.
 */
#include "shell/data/Settings.h"

namespace hlm {

bool TUserSession::IsAdminUser() const
{
    return LoginUserName.toUpper() == QLatin1String("ADMIN");
}

bool TAdminSettings::TextGatewaySet() const
{
    return !TMUserName.isEmpty() && !TMPassword.isEmpty() && !TMIP.isEmpty() && !TMOA.isEmpty();
}

bool TAdminSettings::UploadAccountSet() const
{
    return !HLMWebIPName.isEmpty() && !HLMWebUserName.isEmpty() && !HLMWebPasswordName.isEmpty();
}

bool TClassifications::ClassHasName(int classID) const
{
    for (const TClassRow& c : memTblClasses) {
        if (c.ClassID == classID && !c.ClassName.isEmpty())
            return true;
    }
    return false;
}

QList<TSubClassRow> TClassifications::SubClassesOf(int classID) const
{
    QList<TSubClassRow> out;
    for (const TSubClassRow& s : memTblSubClasses) {
        if (s.ClassID == classID)
            out << s;
    }
    return out;
}

QList<int> TClassifications::SubIDsOf(int classID) const
{
    // A negative number cannot name a column and never names a real value.
    QList<int> ids;
    for (const TSubClassRow& s : memTblSubClasses) {
        // SubIDs 2, -1, 2, 5 give 2, 5.
        if (s.ClassID == classID && s.SubID >= 0 && !ids.contains(s.SubID))
            ids << s.SubID;
    }
    return ids;
}

QVariant TClassifications::SubClassName(int classID, int subID) const
{
    for (const TSubClassRow& s : memTblSubClasses) {
        // The first match wins. An entry with a null name still gives a valid QVariant, unlike a
        // missing entry.
        if (s.ClassID == classID && s.SubID == subID)
            return s.SubName;
    }
    return {};
}

QColor TStatusColours::StatusColor(int saleStatus) const
{
    // The array has 11 elements, so 11 is already outside. Testing before the cast keeps a
    // negative status from turning into a huge index.
    if (saleStatus < 1 || saleStatus >= int(StatusColors.size()))
        return {};
    return StatusColors[size_t(saleStatus)];
}

} // namespace hlm
