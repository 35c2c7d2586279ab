/*
 * Turns the choices of the "Standard" filter page into filter criteria for a grid. The choices
 * arrive as a plain state value, which is read against the list's column names and the
 * classification classes; StandardFilterCriteria calls the smaller criterion builders and joins
 * what they return by AND. A builder that returns nothing leaves its column unfiltered. No widget
 * is touched here, so the same code serves any caller that can fill in the state.
 */
#include "shell/record/HouseFilter.h"

#include "shell/common/PickLists.h"
#include "shell/data/Settings.h"
#include "platform/text/UKFormat.h"

#include <algorithm>

namespace hlm {

bool IsApplicantList(TFilterListKind kind)
{
    // The marketing contact list counts as not an applicant list, so code that asks only this
    // question treats it like a property list.
    return kind == TFilterListKind::Applicants || kind == TFilterListKind::ReportApplicants;
}

const QList<TStatusBox>& StatusBoxes()
{
    // The filter window makes its check boxes from this list and later pairs them with it by
    // index, so the order here is also the order of those boxes. The tag is the status value that
    // goes into the criterion.
    static const QList<TStatusBox> boxes = {
        {"IncludeValuation", 5, "Valuation", "Valuation"},
        {"IncludeAvailable", 1, "Available", "To Let"},
        {"IncludeAvailableAgain", 7, "Available Again", nullptr},
        {"IncludeUnderOffer", 10, "Under Offer", nullptr},
        {"IncludeSaleAgreed", 4, "Sale Agreed", "Under Application"},
        {"IncludeExchanged", 3, "Exchanged", "Let"},
        {"IncludeCompleted", 2, "Completed", nullptr},
        {"IncludePaid", 9, "Completed (Paid)", nullptr},
        {"IncludeWithdrawn", 6, "Withdrawn", "Withdrawn"},
        {"IncludeNotReleased", 8, "Not Released", "Not Released"},
    };
    return boxes;
}

// Classes come out in ascending ID order. An empty lists function or a null pick list still yields
// the class, only without values.
QList<TFilterClass> BuildFilterClasses(const TClassifications& classes,
                                       const std::function<const TPickList*(int)>& lists)
{
    QList<TFilterClass> out;
    for (int id = 1; id <= 10; ++id) {
        if (!classes.ClassHasName(id))
            continue;
        TFilterClass c;
        c.classID = id;
        // The loop does not stop at a match, so if several rows carry the same ID the last one
        // gives the name.
        for (const TClassRow& row : classes.memTblClasses)
            if (row.ClassID == id)
                c.name = row.ClassName;
        if (const TPickList* list = lists ? lists(id) : nullptr)
            for (const TPickItem& item : list->Items())
                c.values.append({item.Value, item.Description});
        out.append(c);
    }
    return out;
}

THouseFilterFields PropertyListFields()
{
    // The values fill the members by position: branch, address, negotiator, status, price, sale or
    // rent, tenure, then the four room counts. A member inserted in the struct shifts everything
    // after it.
    return {"ManagingMnem", "AddressString", "NegotiatorGUID", "SaleStatusInt", "AskPrice", "SaleTypeInt",
            "LeaseInt",     "NumBeds",       "NumBaths",       "NumRecept",     "NumGarage"};
}

THouseFilterFields ApplicantListFields()
{
    // The two empty names stand for status and tenure, which these lists do not have;
    // StandardFilterCriteria must skip both groups for them.
    return {"ManagingMnem", "NameAndAddressString", "NegotiatorGUID", QString(), "MaxPrice", "SaleTypeInt",
            QString(),      "NumBeds",              "NumBaths",       "NumRecept", "NumGarage"};
}

namespace {

// Captions joined as a comma list, without double quotes (they would end the
// text the filter bar shows).
QString listText(const QStringList& texts)
{
    return texts.join(QStringLiteral(", ")).remove(QLatin1Char('"'));
}

QString priceText(const QString& shown, Money amount)
{
    return shown.isEmpty() ? FormatMoneyUK(amount, 0) : shown;
}

} // namespace

// The caption text is built beside the values, in the same order. For lettings with 1 and 7
// ticked, only 1 remains, with the text "To Let", because the box of 7 has no lettings caption.
std::optional<FilterNode> StatusCriterion(const THouseFilterState& s, const QString& field)
{
    QVariantList tags;
    QStringList captions;
    for (const TStatusBox& box : StatusBoxes()) {
        // A box hidden for lettings can still be ticked in the state, so the tick alone is not
        // enough to include it.
        const bool shown = s.sale || box.lettingsCaption;
        if (!shown || !s.statusTicked.contains(box.tag))
            continue;
        tags << box.tag;
        captions << QString::fromLatin1(s.sale ? box.salesCaption : box.lettingsCaption);
    }
    // Ticking nothing means no status condition, not a list that matches no row.
    if (tags.isEmpty())
        return std::nullopt;
    return FilterNode::condition(field, FilterOp::InList, tags, listText(captions));
}

FilterNode PriceCriterion(const THouseFilterState& s, const QString& field)
{
    // The shown text joins both ends with a semicolon, for example "£100,000;£250,000", while the
    // values compared are the exact amounts.
    return FilterNode::condition(field, FilterOp::Between,
                                 {QVariant::fromValue(s.minPrice), QVariant::fromValue(s.maxPrice)},
                                 priceText(s.minPriceText, s.minPrice) + QLatin1Char(';')
                                     + priceText(s.maxPriceText, s.maxPrice));
}

std::optional<FilterNode> ClassCriterion(const THouseFilterState& s, const QList<TFilterClass>& classes,
                                         int classID, const QString& field)
{
    const auto c = std::find_if(classes.begin(), classes.end(),
                                [classID](const TFilterClass& x) { return x.classID == classID; });
    if (c == classes.end())
        return std::nullopt;
    const QSet<int> ticked = s.classTicked.value(classID);
    QVariantList values;
    QStringList texts;
    // Walking the class's own values, not the ticked set, keeps the pick list's order and drops a
    // ticked number the class does not contain.
    for (const auto& [value, text] : c->values)
        if (ticked.contains(value.toInt())) {
            values << value;
            texts << text;
        }
    if (values.isEmpty())
        return std::nullopt;
    return FilterNode::condition(field, FilterOp::InList, values, listText(texts));
}

std::optional<FilterNode> AppClassCriteria(const THouseFilterState& s, const QList<TFilterClass>& classes)
{
    // One group spans all classes, so a tick in a second class widens the result. Property lists
    // differ: there each class adds its own condition and a second class narrows it.
    FilterNode group = FilterNode::group(FilterNode::Or);
    for (const TFilterClass& c : classes) {
        const QSet<int> ticked = s.classTicked.value(c.classID);
        // Class 3 with value 7 ticked gives the column ClassVal0307, compared with true.
        for (const auto& value : c.values)
            if (ticked.contains(value.first.toInt()))
                group.children.push_back(FilterNode::condition(
                    QStringLiteral("ClassVal%1%2").arg(c.classID, 2, 10, QLatin1Char('0')).arg(value.first.toInt(), 2, 10, QLatin1Char('0')),
                    FilterOp::Equal, {true}, QStringLiteral("True")));
    }
    if (group.children.empty())
        return std::nullopt;
    return group;
}

FilterCriteria StandardFilterCriteria(const THouseFilterState& s, const QList<TFilterClass>& classes,
                                      TFilterListKind kind)
{
    const bool applicants = IsApplicantList(kind);
    const THouseFilterFields f = applicants ? ApplicantListFields() : PropertyListFields();
    FilterCriteria criteria;
    auto& root = criteria.root().children;
    // Takes both plain nodes and optional ones, so a builder that returns nothing simply adds
    // nothing.
    auto add = [&root](std::optional<FilterNode> node) {
        if (node)
            root.push_back(std::move(*node));
    };

    if (s.filterBranch)
        add(FilterNode::condition(f.branch, FilterOp::Equal, {s.branch}, s.branchText));
    if (s.filterAddress)
        add(FilterNode::condition(f.address, FilterOp::Like, {QLatin1Char('%') + s.address + QLatin1Char('%')},
                                  s.address));
    if (s.filterNeg)
        add(FilterNode::condition(f.negotiator, FilterOp::Equal, {s.negotiatorGUID}, s.negotiatorText));
    if (s.filterStatus && !applicants)
        add(StatusCriterion(s, f.status));
    if (s.filterPrice)
        add(PriceCriterion(s, f.price));
    // A sale is exactly 1 in the column and anything from 2 up counts as rent, hence the two
    // different operators.
    if (s.filterSaleRent)
        add(s.sale ? FilterNode::condition(f.saleRent, FilterOp::Equal, {1})
                   : FilterNode::condition(f.saleRent, FilterOp::GreaterEqual, {2}));
    if (s.filterTenure && !applicants)
        add(FilterNode::condition(f.tenure, FilterOp::Equal, {s.freehold ? 1 : 2}));
    if (s.filterAccom) {
        // Holds pointers to the names inside f, which outlives the loop.
        const std::pair<const QString*, int> rooms[] = {
            {&f.beds, s.beds}, {&f.baths, s.baths}, {&f.recept, s.recept}, {&f.garage, s.garage}};
        // A count of 0 means no demand: beds 3 and baths 0 give only NumBeds >= 3.
        for (const auto& [field, count] : rooms)
            if (count > 0)
                add(FilterNode::condition(*field, FilterOp::GreaterEqual, {count}));
    }
    // The classes have no "Filter" tick of their own; ticking a value is enough to bring them in.
    if (applicants) {
        add(AppClassCriteria(s, classes));
    } else {
        for (int i = 1; i <= 10; ++i)
            add(ClassCriterion(s, classes, i, QStringLiteral("ClassVal%1").arg(i, 2, 10, QLatin1Char('0'))));
    }
    return criteria;
}

} // namespace hlm
