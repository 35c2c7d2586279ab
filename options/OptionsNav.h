#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace hlm {

// Who may use a navigation item of the options window.
enum class TNavAccess {
    Full,             // administrators with full rights only (not in restricted mode)
    Always,           // every administrator
    Never,            // shown, never enabled
    ApplicantRefresh, // two branches or more that do not share this database
};

// What choosing an item does.
enum class TNavTarget {
    Page,          // shows one of the window's own pages
    Module,        // embeds a window of the module registry in the host page
    Classes,       // embeds the classification editor on a range of ClassIDs
    Professionals, // embeds the professionals list of a client category
    Nothing,
};

struct TNavItem {
    QString Group;
    int GroupHelp = 0; // the window's help context once an item of the group is chosen
    QString Caption;
    TNavTarget Target = TNavTarget::Page;
    QString Page;   // Page: the page's name
    QString Module; // Module: the registry's name
    int RStart = 0, REnd = 0; // Classes: the range
    QString CName;            // Classes: the editor's caption
    int Category = 0;         // Professionals: the client category
    TNavAccess Access = TNavAccess::Full;
};

// The items of the navigation bar, group by group, in bar order.
const QList<TNavItem>& NavigationItems();
const TNavItem* FindNavItem(const QString& group, const QString& caption);

// What decides whether an item is enabled.
struct TNavContext {
    bool Local = false; // restricted mode: administrator rights of 1
    int BranchCount = 0;
    bool AllBranchesInOneDatabase = false;
    // Whether a window of the module registry can be made; empty: always.
    std::function<bool(const QString& module)> Registered;
};
bool NavItemEnabled(const TNavItem& item, const TNavContext& context);

// The warning before the property classifications are edited.
extern const QString MsgPropertyClassesWarning;

} // namespace hlm
