// The classifications: user-defined pick lists of classes and their values,
// loaded into memory and into the shared pick lists.

#include "shell/data/DataModule.h"

#include "platform/db/Sql.h"

#include <QSqlQuery>
#include <algorithm>

namespace hlm {

// Reads classes, their values and default addresses from the database into Classifications, then
// fills the shared pick lists from them. LoadClassifications loads and sorts the value rows first,
// because FillClassCombo takes most lists from that in-memory copy and not from the database. The
// two search lists are the exception: FillClassCombo queries their tables itself. In-memory rows
// and lists are cleared before they are refilled, so a repeated load replaces the earlier
// contents.
void THWDataModule::LoadClassifications()
{
    // Declared for the whole method, so every query made directly here shares one connection, even
    // when the module has none and a session is opened for it.
    TModuleDb s(this);
    TClassifications& c = Classifications;
    c.memTblClasses.clear();
    {
        QSqlQuery q = sql::exec(s.db(), QStringLiteral("SELECT ClassID, ClassName FROM NewClasses ORDER BY ClassID"));
        while (q.next())
            c.memTblClasses.append({q.value(0).toInt(), q.value(1).toString()});
    }
    c.memTblSubClasses.clear();
    {
        QSqlQuery q = sql::exec(s.db(), QStringLiteral("SELECT ClassID, SubID, SubName, Def, Map FROM SubClasses"));
        while (q.next())
            c.memTblSubClasses.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(),
                                       q.value(3).toBool(), q.value(4).toInt()});
    }
    // By class, then by name; ordered here so that both engines give one order.
    std::stable_sort(c.memTblSubClasses.begin(), c.memTblSubClasses.end(),
                     [](const TSubClassRow& a, const TSubClassRow& b) {
                         if (a.ClassID != b.ClassID)
                             return a.ClassID < b.ClassID;
                         // Names differing only in case compare as equal, and the stable sort then
                         // leaves them in the order the query returned them.
                         return a.SubName.compare(b.SubName, Qt::CaseInsensitive) < 0;
                     });

    // The number is padded to two digits: class 1 fills ClassVal01Combo and class 10 fills
    // ClassVal10Combo.
    for (int i = 1; i <= 10; ++i)
        FillClassCombo(i, PickList(QStringLiteral("ClassVal%1Combo").arg(i, 2, 10, QLatin1Char('0'))));
    // Applicant lists take classes -11 to -15 and vendor lists -21 to -25; i = 3 fills
    // AppClassVal03Combo from -13 and VendClassVal03Combo from -23.
    for (int i = 1; i <= 5; ++i) {
        FillClassCombo(-10 - i, PickList(QStringLiteral("AppClassVal%1Combo").arg(i, 2, 10, QLatin1Char('0'))));
        FillClassCombo(-20 - i, PickList(QStringLiteral("VendClassVal%1Combo").arg(i, 2, 10, QLatin1Char('0'))));
    }
    const struct {
        int classNo;
        const char* list;
    } lists[] = {
        {-1, "OwnStatusCombo"},     {-2, "ResponseCombo"},        {-5, "MarketingExpensesCombo"},
        {-26, "FSFeedback"},        {-27, "FSOutcome"},           {-28, "ReasonForNonReferral"},
        {-29, "ContactReasonsCombo"}, {-30, "ContactMethodsCombo"}, {-31, "SCNotesWhom"},
        {-31, "SCNotesWhomRO"},     {-32, "ReasonForCancellation"}, {100, "SalesSearchCombo"},
        {101, "LettingsSearchCombo"},
    };
    for (const auto& l : lists)
        FillClassCombo(l.classNo, PickList(QString::fromLatin1(l.list)));
    // The RO lists are copies, so this must come after the loop above has filled their sources.
    PickList(QStringLiteral("ContactMethodsComboRO")).Assign(PickList(QStringLiteral("ContactMethodsCombo")));
    PickList(QStringLiteral("ContactReasonsComboRO")).Assign(PickList(QStringLiteral("ContactReasonsCombo")));

    // Towns (1), counties (2) and countries (3) offered in addresses; Tag: the default's position.
    TPickList* defaults[] = {&PickList(QStringLiteral("DefTownCombo")), &PickList(QStringLiteral("DefCountyCombo")),
                             &PickList(QStringLiteral("DefCountryCombo"))};
    for (TPickList* list : defaults) {
        list->BeginUpdate();
        list->Clear();
        // 999 stays in place when no row of that address type is marked as default.
        list->Tag = 999;
    }
    {
        QSqlQuery q = sql::exec(s.db(), QStringLiteral("SELECT AddressType, DefAddress, IsDefault FROM DefAddresses "
                                                       "ORDER BY DefAddress"));
        while (q.next()) {
            const int type = q.value(0).toInt();
            // Keeps the index type - 1 within the three lists; a null type reads as 0 and is
            // skipped too.
            if (type < 1 || type > 3)
                continue;
            TPickList* list = defaults[type - 1];
            const QString name = q.value(1).toString();
            // Taken before the Add, so Count is the position the new entry will get: with two
            // entries present, Tag becomes 2. If several rows are marked, the last one read wins.
            if (q.value(2).toBool())
                list->Tag = list->Count();
            list->Add(name, name);
        }
    }
    for (TPickList* list : defaults)
        list->EndUpdate();

    // Becomes 0 when there is no class of that name.
    c.CurrentVendorContactClassID =
        sql::scalar(s.db(), QStringLiteral("SELECT ID FROM ContactClass WHERE ClassName = ?"),
                    {QStringLiteral("Vendors (Current)")})
            .toInt();
}

// Rebuilds the list from scratch, in the order the rows are already sorted, so for ordinary
// classes Classifications must be loaded beforehand.
void THWDataModule::FillClassCombo(int classNo, TPickList& list)
{
    list.BeginUpdate();
    list.Clear();
    // The entry with value 0 is added before the others so that it stays on top, outside the
    // alphabetical order.
    if (classNo == -2)
        list.Add(QStringLiteral("Unknown"), 0);
    else if (QList<int>{-26, -27, -28, -29, -30, -32}.contains(classNo))
        list.Add(QString(), 0);

    if (classNo == 100 || classNo == 101) {
        TModuleDb s(this);
        const QString table = classNo == 100 ? QStringLiteral("SearchDef") : QStringLiteral("SearchDefLettings");
        QSqlQuery q = sql::exec(s.db(), QStringLiteral("SELECT \"Desc\", \"Num\" FROM %1").arg(table));
        QList<QPair<QString, int>> areas;
        while (q.next())
            areas.append({q.value(0).toString(), q.value(1).toInt()});
        std::stable_sort(areas.begin(), areas.end(), [](const auto& a, const auto& b) {
            return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
        });
        for (const auto& area : areas)
            list.Add(area.first, area.second);
    } else {
        // A TextList entry carries the name itself as its value; other kinds carry SubID.
        const bool names = list.Kind() == TPickKind::TextList;
        for (const TSubClassRow& sub : Classifications.SubClassesOf(classNo)) {
            if (names)
                list.Add(sub.SubName, sub.SubName);
            else
                list.Add(sub.SubName, sub.SubID, 0);
        }
    }
    list.EndUpdate();
}

} // namespace hlm
