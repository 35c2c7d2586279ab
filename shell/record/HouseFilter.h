#pragma once

#include "platform/db/FilterCriteria.h"
#include "platform/core/Money.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariant>

namespace hlm {

struct TClassifications;
class TPickList;

// The lists the filter window stands in front of; the number is the list kind
// kept with each saved filter (UserDefaults."Type").
enum class TFilterListKind {
    Properties = 1,          // the property record window's list
    ReportProperties = 2,    // the report generator's property list
    Applicants = 3,          // the applicant record window's list
    ReportApplicants = 4,    // the report generator's applicant list
    MarketingContacts = 6,   // the marketing window's contact list
};
bool IsApplicantList(TFilterListKind kind);

// One sale-status box of the "Standard" page: its status, its captions for sales
// and lettings, and whether it is shown for lettings at all.
struct TStatusBox {
    const char* name;
    int tag;
    const char* salesCaption;
    const char* lettingsCaption; // nullptr: hidden for lettings
};
// The ten boxes in the order they are read.
const QList<TStatusBox>& StatusBoxes();

// A class of the classification tree and its values (value, text), in the
// order the class's pick list gives them.
struct TFilterClass {
    int classID = 0;
    QString name;
    QList<QPair<QVariant, QString>> values;
};
// The classes 1..10 that have a name, each with the items of its pick list
// ("ClassVal" + two digits + "Combo"); lists: the pick list of a class, or null.
QList<TFilterClass> BuildFilterClasses(const TClassifications& classes,
                                       const std::function<const TPickList*(int classID)>& lists);

// What the "Standard" page holds: each group's values and its "Filter" tick.
struct THouseFilterState {
    bool filterPrice = false;
    Money minPrice = Money::fromPounds(0);
    Money maxPrice = Money::fromPounds(9999999);
    QString minPriceText, maxPriceText; // as the editors show them; empty: formatted here

    bool filterSaleRent = false;
    bool sale = true; // false: rent

    bool filterAccom = false;
    int beds = 0, baths = 0, recept = 0, garage = 0;

    bool filterStatus = false;
    QSet<int> statusTicked = {1, 7}; // Available and Available Again

    bool filterBranch = false;
    QString branch, branchText;

    bool filterNeg = false;
    QString negotiatorGUID, negotiatorText;

    bool filterTenure = false;
    bool freehold = true; // false: leasehold

    bool filterAddress = false;
    QString address;

    // Ticked values per class ID (the tree always takes part).
    QMap<int, QSet<int>> classTicked;
};

// The columns of a list that the "Standard" page filters (field names of the
// list's FilterColumns).
struct THouseFilterFields {
    QString branch, address, negotiator, status, price, saleRent, tenure;
    QString beds, baths, recept, garage;
    // Property lists: "ClassVal" + the class in two digits. Applicant lists:
    // "ClassVal" + class and value in two digits each, one Boolean per value.
};
// The property record window's columns.
THouseFilterFields PropertyListFields();
// The applicant lists' columns: their name-and-address and maximum price.
THouseFilterFields ApplicantListFields();

// The status criterion on the column: an in-list of the statuses whose box is
// shown (lettings hide four) and ticked; none when no such box is ticked.
std::optional<FilterNode> StatusCriterion(const THouseFilterState& s, const QString& field);
// The price criterion: between the two prices, both ends included.
FilterNode PriceCriterion(const THouseFilterState& s, const QString& field);
// The criterion of one class on the column: an in-list of its ticked values;
// none when the class is unknown, has no values or none is ticked.
std::optional<FilterNode> ClassCriterion(const THouseFilterState& s, const QList<TFilterClass>& classes,
                                         int classID, const QString& field);
// An applicant list's classes: one OR group of "ClassValCCSS is true" over every
// ticked value; none when nothing is ticked.
std::optional<FilterNode> AppClassCriteria(const THouseFilterState& s, const QList<TFilterClass>& classes);

// The whole "Standard" page as criteria, joined by AND, in the page's order:
// branch, address, negotiator, status, price, sale or rent, tenure, rooms,
// classes. Applicant lists skip status and tenure.
FilterCriteria StandardFilterCriteria(const THouseFilterState& s, const QList<TFilterClass>& classes,
                                      TFilterListKind kind);

} // namespace hlm
