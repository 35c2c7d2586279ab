#pragma once

#include <QList>
#include <QString>
#include <functional>

class QWidget;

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

// A window of the administration or another subsystem that the options window
// embeds, opened through the module registry.
struct TEmbeddedWindow {
    bool (*registered)() = nullptr; // null: no embedded window
    // The window for a host page, not yet shown; category for a professionals list.
    QWidget* (*make)(QWidget* owner, int category) = nullptr;
    // The window posts the settings (Admin) row on its own: property management, pipeline.
    bool postsAdmin = false;
    explicit operator bool() const { return registered != nullptr; }
};
// The classification editor (Classes items, and the extras that open one class).
const TEmbeddedWindow& ClassificationsWindow();

struct TNavItem {
    QString Group;
    int GroupHelp = 0; // the window's help context once an item of the group is chosen
    QString Caption;
    TNavTarget Target = TNavTarget::Page;
    QString Page;   // Page: the page's name
    TEmbeddedWindow Window;   // Module, Classes, Professionals: the window embedded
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
    // Whether an embedded window can be made; empty: always.
    std::function<bool(const TEmbeddedWindow& window)> Registered;
};
bool NavItemEnabled(const TNavItem& item, const TNavContext& context);

// The warning before the property classifications are edited.
extern const QString MsgPropertyClassesWarning;

} // namespace hlm
