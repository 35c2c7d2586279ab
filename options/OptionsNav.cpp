/*
 * Builds the fixed table behind the options window's navigation bar and decides which of its items
 * are enabled. Small builder functions fill in the fields one kind of target needs, group() stamps
 * the heading and help context on a batch, and makeItems() joins the batches in bar order.
 * Building the table creates no window: an item holds plain function pointers that go to the
 * module registry when they are called. The finished list is made on first use and then shared
 * read-only, so lookups can hand out pointers into it.
 */
#include "options/OptionsNav.h"

#include "admin/api/AdminModules.h"
#include "contacts/api/ContactsModules.h"
#include "reports/api/ReportWindows.h"
#include "shell/common/ModuleRegistry.h"

namespace hlm {

const QString MsgPropertyClassesWarning = QStringLiteral(
    "If you make any changes to property classifications it will be necessary to change the classification "
    "settings of all existing applicants and properties! If you have multiple branches these changes must be done "
    "at all branches. Do you wish to continue?");

namespace {

using A = TNavAccess;
using T = TNavTarget;

// Leaves Window unset, so NavItemEnabled() judges a page by its access rule alone and skips the
// registration check.
TNavItem page(const char* caption, const char* pageName, A access = A::Full)
{
    TNavItem i;
    i.Caption = QString::fromLatin1(caption);
    i.Target = T::Page;
    i.Page = QString::fromLatin1(pageName);
    i.Access = access;
    return i;
}

// Turns a request type into a pair of plain function pointers, so items for different request
// types fit in one list. The lambda must stay without captures, because only then does it convert
// to the pointer type of make.
template <class Request>
TEmbeddedWindow embedded(bool postsAdmin = false)
{
    TEmbeddedWindow w;
    // Only the address is stored; the question is asked anew at each call, so modules may be
    // registered after the table has been built.
    w.registered = &Registered<Request>;
    w.make = [](QWidget* owner, int category) -> QWidget* {
        Request r{.owner = owner};
        // Decided at compile time: a request type with a category member receives the value, and
        // for the others the argument is dropped, so one signature serves both.
        if constexpr (requires(Request & x) { x.category; })
            r.category = category;
        else
            (void)category;
        return ModuleRegistry::instance().open(r);
    };
    w.postsAdmin = postsAdmin;
    return w;
}

TNavItem module(const char* caption, const TEmbeddedWindow& window, A access = A::Full)
{
    TNavItem i;
    i.Caption = QString::fromLatin1(caption);
    i.Target = T::Module;
    i.Window = window;
    i.Access = access;
    return i;
}

// The lower bound comes first, as in -15 to -11; a single class is given as equal bounds, such as
// -1 and -1. Access keeps its default of Full, so these items are disabled in restricted mode.
TNavItem classes(const char* caption, int start, int end, const char* cname)
{
    TNavItem i;
    i.Caption = QString::fromLatin1(caption);
    i.Target = T::Classes;
    i.Window = ClassificationsWindow();
    i.RStart = start;
    i.REnd = end;
    i.CName = QString::fromLatin1(cname);
    return i;
}

// The items made here share one request type and differ only in category, which has to be passed
// to make when the window is opened.
TNavItem professionals(const char* caption, int category)
{
    TNavItem i;
    i.Caption = QString::fromLatin1(caption);
    i.Target = T::Professionals;
    i.Window = embedded<TProfessionalsRequest>();
    i.Category = category;
    i.Access = A::Always;
    return i;
}

// Takes the list by value and stamps that copy, so the builders need not know their group.
QList<TNavItem> group(const char* name, int help, QList<TNavItem> items)
{
    for (TNavItem& i : items) {
        i.Group = QString::fromLatin1(name);
        i.GroupHelp = help;
    }
    return items;
}

QList<TNavItem> makeItems()
{
    QList<TNavItem> all;
    // Follows the branch rule, unlike the "Force Refresh" of the Property/Vendor group below,
    // which has Always. The two share a caption and are told apart by their group.
    TNavItem appRefresh = module("Force Refresh", embedded<TRefreshApplicantsRequest>(), A::ApplicantRefresh);
    all << group("Applicant", 2131,
                 {classes("Classifications", -15, -11, "Applicants"), appRefresh,
                  page("Options", "Applicant Options"), page("Print Blank Cards", "Applicant Card Print", A::Always),
                  classes("Status", -1, -1, "Sale Status")});
    all << group("Company", 2132,
                 {module("Branch", embedded<TBranchDetailsRequest>()), page("General", "Company General"),
                  page("Images/Documents", "Options Images"), module("Targets", embedded<TDashboardTargetsRequest>()),
                  module("Users", embedded<TUserAdminRequest>())});
    all << group("Contacts", 2133,
                 {module("Advertising Publications", embedded<TPublicationsRequest>(), A::Always),
                  page("Board Erector", "Board Erector"), module("Category (User)", embedded<TContactTypesRequest>()),
                  professionals("Estate Agents", 1), professionals("Solicitors", 2), professionals("Surveyors", 3)});
    all << group("General", 2134,
                 {page("Addresses", "General Addresses", A::Always),
                  module("Advanced Matching", embedded<TAdvancedMatchingRequest>()),
                  page("Automatic Reviews", "Automatic Reviews"),
                  classes("Central Notes Whom", -31, -31, "Central Notes - Whom"),
                  classes("Contact Methods", -30, -30, "Contact Method"),
                  classes("Contact Reasons", -29, -29, "Contact Reason"), page("Diary", "General Diary"),
                  page("Options", "General Options"), page("Reports", "Options Reports", A::Always),
                  classes("Response Monitoring", -2, -2, "Response Monitoring"),
                  page("Standard Letters", "Options Letters"),
                  module("Standard Phrases", embedded<TStandardPhrasesRequest>(), A::Always)});
    // Filled in by hand because no builder makes an item without a target; with Never it stays
    // visible but disabled.
    TNavItem viewingMails;
    viewingMails.Caption = QStringLiteral("Automated Viewing Emails");
    viewingMails.Target = T::Nothing;
    viewingMails.Access = A::Never;
    // The true given to the pipeline and property management windows sets postsAdmin, marking them
    // as posting the settings row themselves.
    all << group("Modules", 2135,
                 {viewingMails, module("Custom Reports", embedded<TCustomReportsRequest>()),
                  page("Financial Services", "Module Financial Services"),
                  module("Pipeline Branches", embedded<TPipelineBranchesRequest>(true)),
                  module("Property Management", embedded<TPMActionsRequest>(true)),
                  page("Synchronisation", "System Synchronisation"), page("Text", "Modules Text")});
    all << group("Property/Vendor", 2136,
                 {classes("Classifications", 1, 10, "Property"),
                  module("Force Refresh", embedded<TRefreshPropertiesRequest>(), A::Always),
                  classes("Marketing Expenses", -5, -5, "Marketing Expenses"), page("Options", "Property Options"),
                  page("Review", "Vendor Review"), classes("Lettings Chasing Definitions", -4, -4, "Lettings Chasing"),
                  classes("Sales Chasing Definitions", -3, -3, "Sales Chasing"),
                  page("Status Colours", "Properties Sales Colours"),
                  page("Templates & Documents", "Property Templates Edit"),
                  classes("Vendor Classifications", -25, -21, "Vendors")});
    return all;
}

} // namespace

// Built on first call, which may come from classes() while the item table is being made. Items
// store a copy of this value, not a reference to it.
const TEmbeddedWindow& ClassificationsWindow()
{
    static const TEmbeddedWindow window = embedded<TClassificationsRequest>();
    return window;
}

// The list never changes after the first call, which keeps the pointers returned by FindNavItem()
// valid.
const QList<TNavItem>& NavigationItems()
{
    static const QList<TNavItem> items = makeItems();
    return items;
}

// Both texts must match exactly, including case. The group is needed because captions repeat:
// "Options" occurs under Applicant, General and Property/Vendor. Callers must handle null when
// nothing matches.
const TNavItem* FindNavItem(const QString& group, const QString& caption)
{
    for (const TNavItem& i : NavigationItems()) {
        if (i.Group == group && i.Caption == caption)
            return &i;
    }
    return nullptr;
}

// The access rule comes first, and the registration check can only take permission away, never
// grant it. ApplicantRefresh ignores restricted mode: three branches in separate databases enable
// the item, one branch does not.
bool NavItemEnabled(const TNavItem& item, const TNavContext& context)
{
    bool allowed = false;
    switch (item.Access) {
    case A::Full: allowed = !context.Local; break;
    case A::Always: allowed = true; break;
    case A::Never: allowed = false; break;
    case A::ApplicantRefresh: allowed = context.BranchCount >= 2 && !context.AllBranchesInOneDatabase; break;
    }
    // A window that is not part of this program cannot be opened.
    if (allowed && item.Window && context.Registered)
        allowed = context.Registered(item.Window);
    return allowed;
}

} // namespace hlm
