/*
 * Keeps named lists of description, value and picture entries, fills them with the program's fixed
 * vocabularies and feeds them to Qt views. TPickLists owns the lists on the heap and finds them by
 * lower-cased name, so a reference from Define stays good while more lists are added.
 * DefineSharedPickLists refills the fixed lists and then defines the rest without items. Item
 * changes go through touch(), which emits changed() at once or marks the list dirty until the
 * outermost EndUpdate; TPickListModel answers that signal with a reset. Lookups by value share one
 * comparison, sameValue.
 */
#include "shell/common/PickLists.h"

#include <QMetaType>

namespace hlm {

namespace {

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// Values read from a database arrive as numbers or text depending on the engine;
// a value matches an item when both mean the same.
bool sameValue(const QVariant& a, const QVariant& b)
{
    // A null matches only another null, so an empty column is not taken for an item whose value is
    // 0.
    if (isNull(a) || isNull(b))
        return isNull(a) && isNull(b);
    // Booleans are compared before numbers: -1 and true differ as numbers but both convert to
    // true, so -1 finds "Yes" in YesNoImageCombo.
    if (a.typeId() == QMetaType::Bool || b.typeId() == QMetaType::Bool)
        return a.toBool() == b.toBool();
    bool okA = false, okB = false;
    const double da = a.toDouble(&okA);
    const double db = b.toDouble(&okB);
    // Both sides must convert. The text "7" equals the integer 7, while "7a" falls through to the
    // text comparison, which is case-sensitive.
    if (okA && okB)
        return da == db;
    return a.toString() == b.toString();
}

} // namespace

TPickList::TPickList(const QString& name, TPickKind kind, QObject* parent) : QObject(parent), m_kind(kind)
{
    setObjectName(name);
}

void TPickList::touch()
{
    if (m_updating > 0)
        m_dirty = true;
    else
        emit changed();
}

void TPickList::Clear()
{
    // Clearing an empty list is no change, so bound models are not reset for it.
    if (m_items.isEmpty())
        return;
    m_items.clear();
    touch();
}

void TPickList::Add(const QString& description, const QVariant& value, int imageIndex)
{
    m_items.append(TPickItem{description, value, imageIndex});
    touch();
}

void TPickList::Assign(const TPickList& other)
{
    m_items = other.m_items;
    // The signal is due even when both lists hold the same items, as nothing is compared.
    touch();
}

void TPickList::BeginUpdate()
{
    ++m_updating;
}

void TPickList::EndUpdate()
{
    // Calls nest: after two BeginUpdate calls the first EndUpdate only lowers the count to 1, and
    // the second emits if something was touched. An EndUpdate without a BeginUpdate does nothing.
    if (m_updating > 0 && --m_updating == 0 && m_dirty) {
        // Cleared before the signal, so a slot that updates this list again starts a fresh bundle.
        m_dirty = false;
        emit changed();
    }
}

int TPickList::IndexOfValue(const QVariant& value) const
{
    // The result is a position and not a stored value: in AppVendCombo the value 3 gives index 1.
    for (int i = 0; i < m_items.size(); ++i) {
        if (sameValue(m_items.at(i).Value, value))
            return i;
    }
    return -1;
}

QString TPickList::DescriptionOf(const QVariant& value) const
{
    const int i = IndexOfValue(value);
    return i < 0 ? QString() : m_items.at(i).Description;
}

QVariant TPickList::ValueOf(const QString& description) const
{
    for (const TPickItem& item : m_items) {
        if (item.Description.compare(description, Qt::CaseInsensitive) == 0)
            return item.Value;
    }
    return {};
}

QStringList TPickList::Descriptions() const
{
    QStringList out;
    for (const TPickItem& item : m_items)
        out << item.Description;
    return out;
}

QString CheckListText(const TPickList& list, qint64 bits)
{
    QStringList ticked;
    for (const TPickItem& item : list.Items()) {
        // With LettingClasses, bits 5 match the values 1 and 4 and give "DHSS, Children". An item
        // with value 0 can never count as ticked, and a bit that no item has is left out of the
        // text.
        if (bits & item.Value.toLongLong())
            ticked << item.Description;
    }
    return ticked.isEmpty() ? list.EmptySelectionText : ticked.join(QStringLiteral(", "));
}

QString GetImageComboDescription(const TPickList& list, const QVariant& value)
{
    return list.DescriptionOf(value);
}

EPickListError::EPickListError(const QString& name)
    : std::runtime_error(QStringLiteral("There is no shared pick list \"%1\"").arg(name).toStdString())
{
}

TPickLists::TPickLists() = default;

TPickLists::~TPickLists()
{
    // The lists are created without a QObject parent, so they are deleted here. m_byName holds the
    // same pointers and must not delete them again.
    qDeleteAll(m_order);
}

TPickList& TPickLists::Define(const QString& name, TPickKind kind)
{
    // An existing list comes back with its items, settings and kind as they are; the kind argument
    // then has no effect.
    if (TPickList* existing = Find(name))
        return *existing;
    auto* list = new TPickList(name, kind);
    // Both containers must receive the list: m_order gives Names() its order and the destructor
    // its objects, while Find looks only in m_byName.
    m_order.append(list);
    m_byName.insert(name.toLower(), list);
    return *list;
}

// The const covers the containers only; the list handed out can be modified.
TPickList& TPickLists::operator[](const QString& name) const
{
    TPickList* list = Find(name);
    if (!list)
        throw EPickListError(name);
    return *list;
}

TPickList* TPickLists::Find(const QString& name) const
{
    return m_byName.value(name.toLower(), nullptr);
}

QStringList TPickLists::Names() const
{
    QStringList out;
    for (const TPickList* list : m_order)
        out << list->Name();
    return out;
}

namespace {

struct Fixed {
    const char* description;
    QVariant value;
    int image = -1;
};

// Running this again refills the same object, so models bound to it keep a valid pointer and see a
// single changed(). The list is returned so that a caller can set its editor settings, which are
// plain fields and emit nothing.
TPickList& fixedList(TPickLists& lists, const QString& name, std::initializer_list<Fixed> items,
                     TPickKind kind = TPickKind::ImageCombo)
{
    TPickList& list = lists.Define(name, kind);
    list.BeginUpdate();
    list.Clear();
    // Descriptions may go beyond ASCII, as the pound signs in UserTargetsCombo do, so the literals
    // have to be UTF-8.
    for (const Fixed& item : items)
        list.Add(QString::fromUtf8(item.description), item.value, item.image);
    list.EndUpdate();
    return list;
}

// Lists filled by the settings loaders.
void runtimeLists(TPickLists& lists)
{
    // Nothing is cleared here: a second run leaves loaded items in place and only assigns the
    // settings below again.
    auto define = [&lists](const QString& name, TPickKind kind = TPickKind::ImageCombo) -> TPickList& {
        return lists.Define(name, kind);
    };
    // The number is padded to two digits, giving ClassVal01Combo to ClassVal10Combo; a lookup
    // without the zero fails.
    for (int i = 1; i <= 10; ++i)
        define(QStringLiteral("ClassVal%1Combo").arg(i, 2, 10, QLatin1Char('0'))).DropDownRows = 31;
    for (int i = 1; i <= 5; ++i) {
        define(QStringLiteral("AppClassVal%1Combo").arg(i, 2, 10, QLatin1Char('0')));
        define(QStringLiteral("VendClassVal%1Combo").arg(i, 2, 10, QLatin1Char('0')));
    }
    for (const char* name : {"OwnStatusCombo", "ResponseCombo", "ReasonForNonReferral", "FSFeedback", "FSOutcome",
                             "ContactReasonsCombo", "ContactMethodsCombo", "SCNotesWhom", "ReasonForCancellation",
                             "SalesSearchCombo", "LettingsSearchCombo"})
        define(QString::fromLatin1(name));
    for (const char* name : {"ContactReasonsComboRO", "ContactMethodsComboRO", "SCNotesWhomRO"})
        define(QString::fromLatin1(name)).ReadOnly = true;
    define(QStringLiteral("MarketingExpensesCombo"), TPickKind::TextList);
    for (const char* name : {"DefTownCombo", "DefCountyCombo", "DefCountryCombo"})
        define(QString::fromLatin1(name), TPickKind::TextList).Tag = 999;

    TPickList& users = define(QStringLiteral("UserCombo"), TPickKind::TextList);
    users.Sorted = true;
    for (const char* name : {"ValuerCombo", "AccompaneeCombo", "NegotiatorCombo", "NegInitsCombo",
                             "AllUsersImageCombo", "BranchMnemCombo"})
        define(QString::fromLatin1(name));
    define(QStringLiteral("PipelineBranchCombo")).DropDownRows = 10;
    define(QStringLiteral("PipelineMnemCombo")).DropDownRows = 10;
    define(QStringLiteral("DefDiaryColors"));
    define(QStringLiteral("DefAlarmMinutesBefore"));
}

} // namespace

void DefineSharedPickLists(TPickLists& lists)
{
    fixedList(lists, QStringLiteral("DeviceTypeCombo"),
              {{"Phone", 1, 0}, {"Mobile", 2, 1}, {"Fax", 3, 2}, {"Email", 4, 3}, {"Pager", 5, 4}, {"DX", 6, 5},
               {"Web", 7, 6}});
    fixedList(lists, QStringLiteral("TelephoneCombo"),
              {{"", 1, 0}, {"", 2, 1}, {"", 3, 2}, {"", 4, 3}, {"", 5, 4}, {"", 6, 5}, {"", 7, 6}})
        .PicturesOnly = true;
    // The rows are alphabetical and the codes are not, so a row number must never be stored as the
    // status. Ten rows show all ten entries without scrolling.
    fixedList(lists, QStringLiteral("SaleStatusIntCombo"),
              {{"Available", 1}, {"Available Again", 7}, {"Completed", 2}, {"Completed (Paid)", 9}, {"Exchanged", 3},
               {"Not Released", 8}, {"Sale Agreed", 4}, {"Under Offer", 10}, {"Valuation", 5}, {"Withdrawn", 6}})
        .DropDownRows = 10;
    // The codes run parallel to the sale statuses: 5, 6 and 8 mean the same in both lists, while 4
    // is "Let Agreed" here and "Sale Agreed" there.
    fixedList(lists, QStringLiteral("LettingStatusIntCombo"),
              {{"Let", 3}, {"Let Agreed", 4}, {"Not Released", 8}, {"To Let", 1}, {"Under Application", 10},
               {"Valuation", 5}, {"Withdrawn", 6}});
    fixedList(lists, QStringLiteral("SaleRentCombo"),
              {{"Sale", 1}, {"Rent per Week", 2}, {"Rent per Month", 3}, {"Rent per Quarter", 4},
               {"Rent per Annum", 5}});
    fixedList(lists, QStringLiteral("TenureCombo"),
              {{"Unknown", 0}, {"Freehold", 1}, {"Leasehold", 2}, {"Feudal", 3}, {"Commonhold", 4},
               {"Share of Freehold", 5}});
    fixedList(lists, QStringLiteral("LettingType"),
              {{"Not Specified", 0}, {"Long Term", 1}, {"Short Term", 2}, {"Student", 3}, {"Commercial", 4}});
    // Each value is a bit of its own, so a sum stays unambiguous: Smoking 2 and Pets 8 make 10. A
    // further class would need an unused power of two, such as 16.
    fixedList(lists, QStringLiteral("LettingClasses"),
              {{"DHSS", 1}, {"Smoking", 2}, {"Children", 4}, {"Pets", 8}}, TPickKind::CheckList)
        .EmptySelectionText = QStringLiteral("Not Specified");
    // The values are days with a month taken as 30, so "1 Year" is 12 x 30 = 360 and not 365.
    fixedList(lists, QStringLiteral("ReviewFreq"),
              {{"1 Day", 1}, {"2 Days", 2}, {"3 Days", 3}, {"1 Week", 7}, {"2 Weeks", 14}, {"3 Weeks", 21},
               {"1 Month", 30}, {"2 Months", 60}, {"3 Months", 90}, {"6 Months", 180}, {"9 Months", 270},
               {"1 Year", 360}});
    fixedList(lists, QStringLiteral("ApproxAgeCombo"),
              {{"Unknown", 0}, {"Under 20", 1}, {"20 to 30", 2}, {"30 to 40", 3}, {"40 to 50", 4}, {"50 to 60", 5},
               {"Over 60", 6}});
    // These codes are independent of the status lists: "Valuation" is 2 here and 5 there.
    fixedList(lists, QStringLiteral("ActivitiesCombo"),
              {{"Instruction", 1}, {"Valuation", 2}, {"Sale Agreed", 3}, {"Exchange", 4}, {"Completion", 5},
               {"Fallen Sale/Aborted", 6}, {"Withdrawn", 7}, {"Under Offer", 8}, {"Price Change", 9},
               {"Offer Rejected", 10}, {"Offer Withdrawn", 11}, {"Fee Changed", 12}, {"Valuation Booked", 13},
               {"AML Referred", 14}})
        .ReadOnly = true;
    fixedList(lists, QStringLiteral("UserTargetsCombo"),
              {{"Applicants registered", 0}, {"Exchanges", 1}, {"Exchanges fee value (£)", 2}, {"Fall throughs", 3},
               {"FS Appointments made", 4}, {"New Instructions", 5}, {"Offers received", 6}, {"Sales", 7},
               {"Sales fee value (£)", 8}, {"Valuations booked", 9}, {"Valuations attended", 10},
               {"Viewings booked", 11}, {"Withdrawals", 12}, {"Solicitor Referrals", 13}});
    // Value and picture index are the same number in each entry, so the two have to be changed
    // together.
    TPickList& attachment = fixedList(
        lists, QStringLiteral("AttachmentImage"),
        {{"PDF", 17, 17}, {"Excel", 135, 135}, {"Word", 19, 19}, {"Letter", 6, 6}, {"Text", 62, 62},
         {"Msg", 76, 76}, {"Image", 11, 11}, {"Zip", 136, 136}, {"Other", 40, 40}});
    attachment.ReadOnly = attachment.PicturesOnly = true;
    TPickList& vendOrApp = fixedList(lists, QStringLiteral("VendOrAppCombo"), {{"Vendor", 1, 0}, {"Applicant", 2, 1}});
    vendOrApp.ReadOnly = vendOrApp.PicturesOnly = true;
    // 1 main vendor, 3 main applicant, 2 and 4 their additional parties.
    TPickList& appVend = fixedList(lists, QStringLiteral("AppVendCombo"), {{"", 1, 0}, {"", 3, 2}, {"", 2, 1}, {"", 4, 3}});
    // The picture is the value less one whatever the row: value 3 stands in the second row and
    // shows picture 2.
    appVend.ReadOnly = appVend.PicturesOnly = true;
    fixedList(lists, QStringLiteral("YesNoImageCombo"), {{"No", false}, {"Yes", true}});
    // Only true has an item. For false IndexOfValue returns -1, and the description is empty.
    TPickList& archive = fixedList(lists, QStringLiteral("ArchiveCombo"), {{"True", true, 115}});
    archive.ReadOnly = archive.PicturesOnly = true;
    // Preferred contact times 1-6; 11-16 the same for the default contact entry.
    TPickList& prefTime = fixedList(lists, QStringLiteral("PrefTimeImageCombo"),
                                    {{"", 1, 0}, {"", 2, 1}, {"", 3, 2}, {"", 4, 3}, {"", 5, 4}, {"", 6, 5},
                                     {"", 11, 6}, {"", 12, 7}, {"", 13, 8}, {"", 14, 9}, {"", 15, 10},
                                     {"", 16, 11}});
    // The pictures run on from 0 to 11 while the values jump from 6 to 11, so in the second group
    // the picture is the value less 5: 14 shows picture 9.
    prefTime.ReadOnly = prefTime.PicturesOnly = true;
    runtimeLists(lists);
}

TPickListModel::TPickListModel(TPickList& list, QObject* parent) : QAbstractListModel(parent), m_list(&list)
{
    connect(m_list, &TPickList::changed, this, [this]() {
        // changed() does not say what changed, so the whole model is reset, and views lose their
        // selection.
        beginResetModel();
        endResetModel();
    });
    connect(m_list, &QObject::destroyed, this, [this]() {
        // destroyed() is emitted by the QObject destructor, when the list's own members are
        // already gone, so the pointer must not be followed here. It is dropped before
        // endResetModel() so that views asking again find no rows.
        beginResetModel();
        m_list = nullptr;
        endResetModel();
    });
}

int TPickListModel::rowCount(const QModelIndex& parent) const
{
    // The model is flat: a valid parent is an item, and items have no children.
    return parent.isValid() || !m_list ? 0 : m_list->Count();
}

QVariant TPickListModel::data(const QModelIndex& index, int role) const
{
    // An index kept from before a refill can lie beyond a list that is now shorter, and Item()
    // needs a position within it.
    if (!m_list || !index.isValid() || index.row() >= m_list->Count())
        return {};
    const TPickItem& item = m_list->Item(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return item.Description;
    case Qt::UserRole:
        return item.Value;
    case Qt::UserRole + 1:
        return item.ImageIndex;
    default:
        return {};
    }
}

} // namespace hlm
