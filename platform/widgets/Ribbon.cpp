/*
 * Shows QActions as buttons in groups on tabbed pages, beside a quick access row and a popup
 * application menu. A click triggers the action, and the action's changed signal comes back
 * through sync, which copies its state to the button. When a page is resized it picks a size for
 * each group, and the group rebuilds its layout for that size. Merging moves pages with their tab
 * buttons into another ribbon, and unmerge takes them back by the position noted at the merge. One
 * style sheet colours the band by object name, so the names set here must match its selectors.
 */
#include "Ribbon.h"

#include "RibbonIcons.h"

#include <QAction>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QStyle>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace hlm {

namespace {

constexpr int LargeIcon = 32;
constexpr int SmallIcon = 16;
// Visible small buttons per column: seven of them in a row of entries make columns of 3, 3 and 1.
constexpr int SmallRows = 3;

// A pin drawn upright (pinned) or lying down (unpinned).
QIcon pinIcon(bool pinned, const QColor& colour)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The origin moves to the centre of the 16 by 16 picture, so the quarter turn below spins the
    // pin in place. Without it the rotation would swing the drawing out of the pixmap.
    p.translate(8, 8);
    if (!pinned)
        p.rotate(90);
    p.setPen(QPen(colour, 1.4));
    p.setBrush(pinned ? colour : Qt::transparent);
    p.drawRoundedRect(QRectF(-3, -7, 6, 7), 1.5, 1.5);
    p.drawLine(QPointF(-5, 0), QPointF(5, 0));
    p.drawLine(QPointF(0, 0), QPointF(0, 7));
    return QIcon(pm);
}

// The look every large button shares: icon above a caption, full height.
void shapeLarge(QToolButton* b)
{
    // The style sheet finds the button by this name, so a caller that wants another name must set
    // it after this call.
    b->setObjectName(QStringLiteral("ribbonLarge"));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(LargeIcon, LargeIcon));
    b->setMinimumWidth(52);
    // Never narrower than its caption: a group that lacks room goes small instead.
    b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
}

// A command's keys work while the ribbon that shows it is shown.
void bindToRibbon(QWidget* from, QAction* action)
{
    // Climbs the parents to the nearest ribbon. A group built outside a ribbon finds none and
    // nothing is bound here; bindShortcuts catches up when the ribbon that receives the page is
    // shown or merges it.
    for (QWidget* w = from; w; w = w->parentWidget()) {
        if (auto* ribbon = qobject_cast<Ribbon*>(w)) {
            ribbon->addAction(action);
            return;
        }
    }
}

QString rgb(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

} // namespace

// ---------------------------------------------------------------------------
// RibbonButton
// ---------------------------------------------------------------------------

RibbonButton::RibbonButton(QAction* action, const QString& caption, QWidget* parent)
    : QToolButton(parent), m_action(action), m_caption(caption)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    connect(action, &QAction::changed, this, &RibbonButton::sync);
    connect(this, &QToolButton::clicked, this, [this] {
        if (m_action && m_action->isEnabled()) {
            // Sent before the action runs, so that a listener such as the application menu can
            // close first. A disabled action sends nothing and leaves the menu open.
            emit aboutToTrigger();
            m_action->trigger();
        }
    });
    sync();
}

// Copies everything the button shows from its action. It runs once from the constructor and again
// at each change of the action, so a setting made directly on the button for text, icon, tip,
// enabled or checked state lasts only until the next change.
void RibbonButton::sync()
{
    if (!m_action)
        return;
    setText(m_caption.isEmpty() ? m_action->text() : m_caption);
    // A command without an icon of its own shows the one its caption suggests.
    setIcon(m_action->icon().isNull() ? CommandIcon(m_action->text()) : m_action->icon());
    QString tip = m_action->toolTip();
    // The keys follow the tip in the platform's own notation: a tip "Save" with Ctrl+S reads "Save
    // (Ctrl+S)" on Windows.
    if (!m_action->shortcut().isEmpty())
        tip += QStringLiteral(" (") + m_action->shortcut().toString(QKeySequence::NativeText) + QLatin1Char(')');
    setToolTip(tip);
    setEnabled(m_action->isEnabled());
    // Inside a collapsed group the command shows in the group's menu instead.
    auto* group = qobject_cast<RibbonGroup*>(parentWidget());
    // The parent is a group only for buttons on a page. Quick access and application menu buttons
    // fail the cast, so for them the action's visibility alone decides.
    const bool hidden = !m_action->isVisible() || (group && group->size() == RibbonGroup::Size::Collapsed);
    // isHidden reads the button's own flag, not whether it can be seen at the moment. With
    // isVisible, a button on a page in the background would look changed at every sync and order a
    // new layout for nothing. The layout is queued because the constructor also calls sync, before
    // the group has listed the button among its entries.
    if (hidden != isHidden()) {
        setHidden(hidden);
        // Small buttons fill their columns anew around a command shown or hidden.
        if (group && group->size() != RibbonGroup::Size::Collapsed)
            QMetaObject::invokeMethod(group, &RibbonGroup::refresh, Qt::QueuedConnection);
    }
    // Checkable has to come first, since setChecked does nothing on a button that is not
    // checkable. Setting the state emits toggled but not clicked, so it does not trigger the
    // action again.
    setCheckable(m_action->isCheckable());
    setChecked(m_action->isChecked());
}

// ---------------------------------------------------------------------------
// RibbonGroup
// ---------------------------------------------------------------------------

RibbonGroup::RibbonGroup(const QString& caption, QWidget* parent) : QWidget(parent), m_captionText(caption)
{
    setObjectName(QStringLiteral("ribbonGroup"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(3, 3, 3, 1);
    outer->setSpacing(0);
    m_items = new QHBoxLayout;
    m_items->setSpacing(2);
    m_items->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(m_items, 1);
    auto* label = new QLabel(caption, this);
    label->setObjectName(QStringLiteral("ribbonGroupCaption"));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    outer->addWidget(label);

    // The menu is filled each time it is about to open, so it shows the commands visible at that
    // moment and needs no upkeep while the group is collapsed.
    m_collapsedMenu = new QMenu(this);
    connect(m_collapsedMenu, &QMenu::aboutToShow, this, &RibbonGroup::fillCollapsedMenu);
    m_collapsed = new QToolButton(this);
    m_collapsed->setAutoRaise(true);
    m_collapsed->setFocusPolicy(Qt::NoFocus);
    m_collapsed->setText(caption);
    m_collapsed->setMenu(m_collapsedMenu);
    m_collapsed->setPopupMode(QToolButton::InstantPopup);
    shapeLarge(m_collapsed);
    // Must follow shapeLarge, which gives the button the name of an ordinary large one.
    m_collapsed->setObjectName(QStringLiteral("ribbonCollapsed"));
    m_collapsed->hide();
}

QToolButton* RibbonGroup::addLargeButton(QAction* action, const QString& caption)
{
    auto* b = new RibbonButton(action, caption, this);
    shapeLarge(b);
    bindToRibbon(this, action);
    // The flag records the size the entry asks for, not the one it has: relayout still makes it
    // small when the group is not at its large size.
    m_entries.append({b, true});
    relayout();
    return b;
}

QToolButton* RibbonGroup::addSmallButton(QAction* action, const QString& caption)
{
    auto* b = new RibbonButton(action, caption, this);
    bindToRibbon(this, action);
    m_entries.append({b, false});
    relayout();
    return b;
}

// This button has no QAction behind it, so nothing syncs it. Its menu is used as given, and when
// the group collapses fillCollapsedMenu offers the same actions in a submenu.
QToolButton* RibbonGroup::addLargeMenuButton(const QString& caption, const QIcon& icon, QMenu* menu)
{
    auto* b = new QToolButton(this);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setText(caption);
    b->setIcon(icon.isNull() ? CommandIcon(caption) : icon);
    b->setToolTip(caption);
    b->setMenu(menu);
    b->setPopupMode(QToolButton::InstantPopup);
    shapeLarge(b);
    m_entries.append({b, true});
    relayout();
    return b;
}

void RibbonGroup::addWidget(QWidget* widget)
{
    widget->setParent(this);
    // Entered as large because a widget that is no tool button has no small form; relayout gives
    // it the full height at both open sizes, and canCollapse refuses to collapse a group that
    // holds one.
    m_entries.append({widget, true});
    relayout();
}

// The collapsed form is a menu, which has no place for a plain widget. An empty group does not
// collapse either, as its menu would have nothing to show.
bool RibbonGroup::canCollapse() const
{
    for (const Entry& e : m_entries)
        if (!qobject_cast<QToolButton*>(e.widget))
            return false;
    return !m_entries.isEmpty();
}

void RibbonGroup::setSize(Size size)
{
    // A group that cannot collapse stops at small, so a caller must read size() to learn what it
    // got. fitGroups may therefore end wider than the page when such groups are present.
    if (size == Size::Collapsed && !canCollapse())
        size = Size::Small;
    // fitGroups tries many sizes during one resize; leaving early spares a full rebuild whenever
    // the size stays the same.
    if (size == m_size)
        return;
    m_size = size;
    relayout();
}

void RibbonGroup::refresh()
{
    relayout();
}

// Rebuilds the row from m_entries, which keeps the order and the wished sizes; the layout itself
// holds nothing that has to survive. It can be called at any time, also twice for the same size.
void RibbonGroup::relayout()
{
    // Take every item out (buttons stay, the column layouts go), then lay the
    // entries out again for the size.
    while (QLayoutItem* item = m_items->takeAt(0)) {
        // Deleting a layout item frees only the layout's own record of a widget. The buttons
        // remain children of the group and are placed again below.
        if (QLayout* column = item->layout()) {
            while (QLayoutItem* inner = column->takeAt(0))
                delete inner;
        }
        delete item;
    }
    const bool collapsed = m_size == Size::Collapsed;
    m_collapsed->setVisible(collapsed);
    if (collapsed) {
        QIcon icon;
        for (const Entry& e : std::as_const(m_entries)) {
            auto* b = qobject_cast<QToolButton*>(e.widget);
            if (b && icon.isNull() && !b->isHidden())
                icon = b->icon();
            // Only widgets showing until now are noted, so that one its owner had hidden stays
            // hidden when the group opens again. The set is not emptied here: a second pass while
            // collapsed finds the widgets hidden already, and the earlier notes must last until an
            // open layout uses them.
            if (!e.widget->isHidden()) {
                m_hiddenByCollapse.insert(e.widget);
                e.widget->hide();
            }
        }
        m_collapsed->setIcon(icon.isNull() ? CommandIcon(m_captionText) : icon);
        m_items->addWidget(m_collapsed);
        return;
    }
    QVBoxLayout* column = nullptr;
    int inColumn = 0;
    for (const Entry& e : std::as_const(m_entries)) {
        auto* b = qobject_cast<QToolButton*>(e.widget);
        // An entry added as small stays small even in a large group. One added as large shrinks
        // with the group only if it is a tool button.
        const bool large = e.large && (m_size == Size::Large || !b);
        if (b) {
            if (large) {
                shapeLarge(b);
            } else {
                b->setObjectName(QStringLiteral("ribbonSmall"));
                b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
                b->setIconSize(QSize(SmallIcon, SmallIcon));
                b->setMinimumWidth(0);
                b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            }
            // The style sheet matched its rules against the old object name. Taking the style off
            // and putting it on again makes it choose the rules for the new name; otherwise a
            // button turned small would keep the look of a large one.
            b->style()->unpolish(b);
            b->style()->polish(b);
        }
        // What collapsing hid shows again; a command button follows its action.
        if (auto* rb = qobject_cast<RibbonButton*>(e.widget); rb && rb->action())
            rb->setHidden(!rb->action()->isVisible());
        else if (m_hiddenByCollapse.contains(e.widget))
            e.widget->show();
        if (large) {
            m_items->addWidget(e.widget);
            // A large entry ends the column, so that small buttons after it start a new one on its
            // right and the entries keep their order from left to right.
            column = nullptr;
            continue;
        }
        if (!column || inColumn == SmallRows) {
            column = new QVBoxLayout;
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(1);
            m_items->addLayout(column);
            inColumn = 0;
        }
        // Hidden buttons are still put in the layout, which keeps their place for when they
        // return. With Cut, a hidden Copy, Paste and Delete, one column takes all four but counts
        // three, and the next small button opens a new column.
        column->addWidget(e.widget);
        // A hidden command takes no place in its column.
        if (!e.widget->isHidden())
            ++inColumn;
    }
    // Cleared only after the loop, since each widget looks itself up there to learn whether
    // collapsing had hidden it.
    m_hiddenByCollapse.clear();
    // Small buttons sit at the top of their columns.
    for (int i = 0; i < m_items->count(); ++i)
        if (auto* c = qobject_cast<QVBoxLayout*>(m_items->itemAt(i)->layout()))
            c->addStretch(1);
}

void RibbonGroup::fillCollapsedMenu()
{
    // Clearing deletes only actions that the menu itself owns, so the commands' own actions, which
    // are merely listed here, survive it.
    m_collapsedMenu->clear();
    for (const Entry& e : std::as_const(m_entries)) {
        if (auto* rb = qobject_cast<RibbonButton*>(e.widget)) {
            if (rb->action() && rb->action()->isVisible())
                m_collapsedMenu->addAction(rb->action());
        } else if (auto* b = qobject_cast<QToolButton*>(e.widget); b && b->menu()) {
            // The submenu lists the same action objects as the button's menu, so choosing one
            // there has the same effect.
            QMenu* sub = m_collapsedMenu->addMenu(b->icon(), b->text());
            sub->addActions(b->menu()->actions());
        } else if (b && b->defaultAction()) {
            // Reached only for a tool button without a menu. A button with neither menu nor
            // default action gets no line in the collapsed menu.
            m_collapsedMenu->addAction(b->defaultAction());
        }
    }
}

// Covers the buttons in m_entries, hidden ones included. The button that stands for the collapsed
// group is not an entry and is left out.
QList<QToolButton*> RibbonGroup::buttons() const
{
    QList<QToolButton*> out;
    for (const Entry& e : m_entries)
        if (auto* b = qobject_cast<QToolButton*>(e.widget))
            out.append(b);
    return out;
}

QToolButton* RibbonGroup::button(const QString& caption) const
{
    for (QToolButton* b : buttons()) {
        // Compares the text now shown, which for a button made without a caption is the action's
        // text and changes with it. The first match wins.
        if (b->text() == caption)
            return b;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// RibbonTab
// ---------------------------------------------------------------------------

RibbonTab::RibbonTab(const QString& caption, QWidget* parent) : QWidget(parent), m_caption(caption)
{
    setObjectName(QStringLiteral("ribbonPage"));
    // A plain widget subclass paints no style sheet background without this attribute, and the
    // page would let the colour behind it through.
    setAttribute(Qt::WA_StyledBackground);
    // The groups shrink to the width given (fitGroups), so a page never makes
    // the window wider than the screen.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(4, 2, 4, 2);
    m_layout->setSpacing(0);
    // Takes up the spare width, so the groups stay packed at the left. addGroup depends on it
    // being the last item.
    m_layout->addStretch(1);
}

RibbonGroup* RibbonTab::addGroup(const QString& caption)
{
    const int at = m_layout->count() - 1; // before the stretch
    auto* g = new RibbonGroup(caption, this);
    m_layout->insertWidget(at, g);
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("ribbonSeparator"));
    line->setFixedWidth(1);
    m_layout->insertWidget(at + 1, line);
    m_groups.append(g);
    return g;
}

// Chooses group sizes for a width in three passes: all large, then shrinking from the right, then
// growing back from the left. Take widths large/small/collapsed of A 300/180/60, B 150/120/60 and
// C 250/150/60 in 410 pixels. All large needs 8 + 301 + 151 + 251 = 711, all small 461, and with C
// collapsed 371. Growing back, A large would need 491 and is undone, B large needs 401 and stays,
// and C finds no room.
void RibbonTab::fitGroups(int width)
{
    // Measures the groups as they now stand, so it has to be called again after each setSize. The
    // stretch at the end counts as zero.
    const auto needed = [this] {
        const QMargins m = m_layout->contentsMargins();
        int w = m.left() + m.right();
        for (RibbonGroup* g : std::as_const(m_groups))
            w += g->sizeHint().width() + 1; // and its separator
        return w;
    };
    for (RibbonGroup* g : std::as_const(m_groups))
        g->setSize(RibbonGroup::Size::Large);
    // Every group is tried at small before the first one collapses, because the loop over sizes is
    // the outer one. Each inner loop stops as soon as the row fits.
    for (RibbonGroup::Size step : {RibbonGroup::Size::Small, RibbonGroup::Size::Collapsed}) {
        for (int i = int(m_groups.size()) - 1; i >= 0 && needed() > width; --i)
            m_groups.at(i)->setSize(step);
    }
    // Groups that went small before a group to their right collapsed may fit
    // larger again: left to right, each as large as still fits.
    for (RibbonGroup* g : std::as_const(m_groups)) {
        for (RibbonGroup::Size larger : {RibbonGroup::Size::Large, RibbonGroup::Size::Small}) {
            const RibbonGroup::Size was = g->size();
            // Compares the enum values, with a lower value meaning a larger size. Sizes the group
            // already has or exceeds are skipped, and another order of the enumerators would break
            // this pass.
            if (int(larger) >= int(was))
                continue;
            g->setSize(larger);
            if (needed() <= width)
                break;
            // This size did not fit, so the group goes back before the next smaller one is tried.
            g->setSize(was);
        }
    }
}

void RibbonTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Resizing the groups here does not feed back into the page's width, because its horizontal
    // size policy ignores their size hints.
    fitGroups(width());
}

RibbonGroup* RibbonTab::group(const QString& caption) const
{
    for (RibbonGroup* g : m_groups) {
        if (g->caption() == caption)
            return g;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// RibbonApplicationMenu
// ---------------------------------------------------------------------------

RibbonApplicationMenu::RibbonApplicationMenu(QWidget* parent) : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("ribbonAppMenu"));
    setFrameShape(QFrame::Box);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    auto* commands = new QWidget(this);
    commands->setObjectName(QStringLiteral("appMenuCommands"));
    commands->setAttribute(Qt::WA_StyledBackground);
    m_commands = new QVBoxLayout(commands);
    m_commands->setContentsMargins(4, 4, 4, 4);
    m_commands->setSpacing(0);
    // New commands and separators are inserted before this stretch, at count() - 1, which keeps
    // them in the order added and at the top.
    m_commands->addStretch(1);
    layout->addWidget(commands);

    auto* pane = new QWidget(this);
    pane->setObjectName(QStringLiteral("appMenuPane"));
    pane->setAttribute(Qt::WA_StyledBackground);
    pane->setMinimumWidth(340);
    m_pane = new QVBoxLayout(pane);
    m_pane->setContentsMargins(10, 8, 10, 8);
    m_pane->setSpacing(1);
    m_paneCaption = new QLabel(pane);
    m_paneCaption->setObjectName(QStringLiteral("appMenuPaneCaption"));
    m_pane->addWidget(m_paneCaption);
    m_pane->addStretch(1);
    layout->addWidget(pane, 1);
}

QToolButton* RibbonApplicationMenu::addAction(QAction* action, const QString& caption)
{
    // These buttons are not bound to the ribbon here. Ribbon's bindShortcuts finds them among its
    // children, as the menu is one, and gives their keys to the ribbon at its next show or merge.
    auto* b = new RibbonButton(action, caption, m_commands->parentWidget());
    b->setObjectName(QStringLiteral("appMenuCommand"));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setIconSize(QSize(SmallIcon, SmallIcon));
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The popup closes before the command starts, so a dialog opened by the command does not
    // compete with an open menu.
    connect(b, &RibbonButton::aboutToTrigger, this, &QWidget::hide);
    m_commands->insertWidget(m_commands->count() - 1, b);
    return b;
}

void RibbonApplicationMenu::addSeparator()
{
    auto* line = new QFrame(m_commands->parentWidget());
    line->setObjectName(QStringLiteral("appMenuSeparator"));
    line->setFixedHeight(1);
    m_commands->insertWidget(m_commands->count() - 1, line);
}

void RibbonApplicationMenu::setExtraPaneCaption(const QString& caption)
{
    m_paneCaption->setText(caption);
}

QString RibbonApplicationMenu::extraPaneCaption() const
{
    return m_paneCaption->text();
}

void RibbonApplicationMenu::clearExtraPane()
{
    // Deleting the row also deletes its open and pin buttons and takes it out of the pane's
    // layout. The list must be emptied along with it, since each entry holds pointers to that row
    // and pin.
    for (const Item& item : std::as_const(m_items))
        delete item.row;
    m_items.clear();
}

// The two strings serve different ends: display is what the user reads, while text is what
// extraPaneItemClicked reports. An item with an empty text can be shown, but clicking it only
// closes the menu.
void RibbonApplicationMenu::addExtraPaneItem(const QString& text, const QString& display, const QIcon& icon, bool pinned)
{
    QWidget* paneWidget = m_pane->parentWidget();
    auto* row = new QWidget(paneWidget);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(2);

    auto* open = new QToolButton(row);
    open->setObjectName(QStringLiteral("appMenuRecent"));
    open->setAutoRaise(true);
    open->setFocusPolicy(Qt::NoFocus);
    open->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    open->setIcon(icon);
    open->setIconSize(QSize(SmallIcon, SmallIcon));
    open->setText(display);
    open->setToolTip(display);
    open->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    rowLayout->addWidget(open, 1);

    auto* pin = new QToolButton(row);
    pin->setObjectName(QStringLiteral("appMenuPin"));
    pin->setAutoRaise(true);
    pin->setFocusPolicy(Qt::NoFocus);
    pin->setCheckable(true);
    // The colour is taken when the row is made and kept by the lambda, so rows added earlier keep
    // their pin colour if the palette changes later.
    const QColor ink = palette().color(QPalette::WindowText);
    auto showPin = [pin, ink](bool on) { pin->setIcon(pinIcon(on, ink)); };
    connect(pin, &QToolButton::toggled, pin, showPin);
    pin->setChecked(pinned);
    // Needed for an unpinned item: the button starts unchecked, so setChecked(false) changes
    // nothing, emits no toggled signal and would leave the pin without a picture.
    showPin(pinned);
    rowLayout->addWidget(pin);

    m_pane->insertWidget(m_pane->count() - 1, row);
    m_items.append({text, display, pin, row});
    // The row's pointer identifies the item, and its index is looked up at the click, so no index
    // has to be stored in the connection.
    connect(open, &QToolButton::clicked, this, [this, row] {
        for (int i = 0; i < m_items.size(); ++i) {
            if (m_items.at(i).row == row)
                clickExtraPaneItem(i);
        }
    });
}

QString RibbonApplicationMenu::extraPaneText(int index) const
{
    // An index out of range gives an empty string here and in extraPaneDisplay, and false in
    // isPinned; setPinned ignores it.
    return index >= 0 && index < m_items.size() ? m_items.at(index).text : QString();
}

QString RibbonApplicationMenu::extraPaneDisplay(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index).display : QString();
}

bool RibbonApplicationMenu::isPinned(int index) const
{
    return index >= 0 && index < m_items.size() && m_items.at(index).pin->isChecked();
}

void RibbonApplicationMenu::setPinned(int index, bool pinned)
{
    if (index >= 0 && index < m_items.size())
        m_items.at(index).pin->setChecked(pinned);
}

void RibbonApplicationMenu::clickExtraPaneItem(int index)
{
    // The text is copied before hiding, because hiding a shown menu emits closedUp and a listener
    // may rebuild the items. Hiding also comes before the signal, so the receiver runs with the
    // menu closed. A bad index closes the menu and reports nothing.
    const QString text = extraPaneText(index);
    hide();
    if (!text.isEmpty())
        emit extraPaneItemClicked(text);
}

void RibbonApplicationMenu::popup(const QPoint& globalPos)
{
    // Listeners may refill the pane on this signal, so it has to come before adjustSize, which
    // measures the contents.
    emit aboutToShow();
    adjustSize();
    move(globalPos);
    show();
}

QList<QToolButton*> RibbonApplicationMenu::buttons() const
{
    // The search starts at the command column, so the open and pin buttons of the pane are not
    // returned.
    return m_commands->parentWidget()->findChildren<QToolButton*>();
}

void RibbonApplicationMenu::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    // Sent however the menu closes: by a command, by an item or by a click outside the popup.
    emit closedUp();
}

// ---------------------------------------------------------------------------
// Ribbon
// ---------------------------------------------------------------------------

Ribbon::Ribbon(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ribbon"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_frame = new QWidget(this);
    m_frame->setObjectName(QStringLiteral("ribbonFrame"));
    m_frame->setAttribute(Qt::WA_StyledBackground);
    auto* frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setContentsMargins(0, 2, 0, 0);
    frameLayout->setSpacing(2);

    m_quickLayout = new QHBoxLayout;
    m_quickLayout->setContentsMargins(6, 0, 8, 0);
    m_quickLayout->setSpacing(2);
    // The stretch and the context label remain the last two items of this row. Quick access
    // buttons go in at count() - 2, the first at 0 and the second at 1, which puts them left of
    // both.
    m_quickLayout->addStretch(1);
    m_contextLabel = new QLabel(m_frame);
    m_contextLabel->setObjectName(QStringLiteral("ribbonContext"));
    m_contextLabel->hide();
    m_quickLayout->addWidget(m_contextLabel);
    frameLayout->addLayout(m_quickLayout);

    m_tabRow = new QHBoxLayout;
    m_tabRow->setContentsMargins(0, 0, 6, 0);
    m_tabRow->setSpacing(1);
    m_appButton = new QToolButton(m_frame);
    m_appButton->setObjectName(QStringLiteral("ribbonAppButton"));
    m_appButton->setFocusPolicy(Qt::NoFocus);
    m_appButton->setText(QStringLiteral("File"));
    // Stays hidden until applicationMenu is first called, so a ribbon without such a menu shows no
    // button for it.
    m_appButton->hide();
    connect(m_appButton, &QToolButton::clicked, this, [this] {
        applicationMenu()->popup(m_appButton->mapToGlobal(QPoint(0, m_appButton->height())));
    });
    m_tabRow->addWidget(m_appButton);
    m_tabRow->addSpacing(4);
    m_tabRow->addStretch(1);
    frameLayout->addLayout(m_tabRow);
    outer->addWidget(m_frame);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("ribbonPages"));
    // One height for all pages, so that changing tabs or shrinking groups does not move what lies
    // below the ribbon.
    m_stack->setFixedHeight(100);
    outer->addWidget(m_stack);

    applyStyle();
}

QToolButton* Ribbon::makeTabButton(const QString& caption)
{
    auto* b = new QToolButton(m_frame);
    b->setObjectName(QStringLiteral("ribbonTab"));
    b->setFocusPolicy(Qt::NoFocus);
    b->setCheckable(true);
    b->setText(caption);
    return b;
}

RibbonTab* Ribbon::addTab(const QString& caption)
{
    auto* page = new RibbonTab(caption, m_stack);
    // Always appended, so the position of merged tabs further left stays valid.
    insertEntry(count(), {page, makeTabButton(caption), false});
    if (m_current < 0)
        setCurrentIndex(0);
    return page;
}

// Puts a page and its tab button at an index from 0 to count(), whether they are new or come from
// another ribbon. It keeps the current page current and emits no signal; choosing a page when
// there is none is left to the caller.
void Ribbon::insertEntry(int index, const TabEntry& entry)
{
    // The row holds the application button and a spacing before the tabs.
    m_tabRow->insertWidget(index + 2, entry.button);
    entry.button->setParent(m_frame);
    // The tab rules in applyStyle select on this property to give merged tabs their own colour.
    entry.button->setProperty("context", entry.context);
    entry.button->setChecked(false);
    // A button that comes from another ribbon changes its parent, and Qt hides a widget when that
    // happens.
    entry.button->show();
    m_stack->insertWidget(index, entry.page);
    QToolButton* b = entry.button;
    connect(b, &QToolButton::clicked, this, [this, b] { onTabClicked(b); });
    m_tabs.insert(index, entry);
    // With tab 1 current, inserting at 0 makes the same tab number 2. The index moves but the page
    // does not, so currentChanged is not sent.
    if (m_current >= index)
        ++m_current;
    // A stack shows the first page it is given; keep showing the current one.
    if (m_current >= 0)
        m_stack->setCurrentWidget(m_tabs.at(m_current).page);
    applyStyle();
}

// Removes a tab without deleting it; the caller must insert the entry in a ribbon or delete its
// page and button. If it was the current one, m_current becomes -1 and the caller has to choose
// another.
Ribbon::TabEntry Ribbon::takeEntry(int index)
{
    TabEntry entry = m_tabs.takeAt(index);
    // Cuts the click connection made by insertEntry. Each ribbon connects the button anew, so
    // without this every merge and unmerge would leave one more behind.
    entry.button->disconnect(this);
    m_tabRow->removeWidget(entry.button);
    m_stack->removeWidget(entry.page);
    if (m_current == index)
        m_current = -1;
    else if (m_current > index)
        --m_current;
    return entry;
}

RibbonTab* Ribbon::tab(int index) const
{
    return index >= 0 && index < count() ? m_tabs.at(index).page : nullptr;
}

RibbonTab* Ribbon::tab(const QString& caption) const
{
    for (const TabEntry& e : m_tabs) {
        if (e.page->caption() == caption)
            return e.page;
    }
    return nullptr;
}

int Ribbon::indexOf(const RibbonTab* page) const
{
    for (int i = 0; i < count(); ++i) {
        if (m_tabs.at(i).page == page)
            return i;
    }
    return -1;
}

QToolButton* Ribbon::tabButton(int index) const
{
    return index >= 0 && index < count() ? m_tabs.at(index).button : nullptr;
}

void Ribbon::setCurrentIndex(int index)
{
    // An invalid index is ignored and the current tab stays.
    if (index < 0 || index >= count())
        return;
    for (int i = 0; i < count(); ++i)
        m_tabs.at(i).button->setChecked(i == index);
    m_stack->setCurrentWidget(m_tabs.at(index).page);
    // Buttons and stack are brought into line even when the index is unchanged, but the signal
    // goes out only for a real change.
    if (m_current == index)
        return;
    m_current = index;
    emit currentChanged(index);
}

void Ribbon::onTabClicked(QToolButton* button)
{
    for (int i = 0; i < count(); ++i) {
        // The button is searched for by pointer because its index shifts as tabs are merged in and
        // taken out.
        if (m_tabs.at(i).button == button) {
            // A click on the current tab keeps it selected.
            button->setChecked(true);
            setCurrentIndex(i);
            return;
        }
    }
}

QToolButton* Ribbon::addQuickAccessButton(QAction* action, const QString& caption)
{
    auto* b = new RibbonButton(action, caption, m_frame);
    b->setObjectName(QStringLiteral("ribbonQuick"));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setIconSize(QSize(SmallIcon, SmallIcon));
    // As in the application menu, the keys are bound by bindShortcuts rather than here.
    m_quickLayout->insertWidget(m_quickLayout->count() - 2, b);
    return b;
}

QToolButton* Ribbon::addQuickAccessMenu(const QString& caption, const QIcon& icon, const QList<QAction*>& actions)
{
    auto* menu = new QMenu(this);
    menu->addActions(actions);
    auto* b = new QToolButton(m_frame);
    b->setObjectName(QStringLiteral("ribbonQuick"));
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    b->setText(caption);
    b->setIcon(icon);
    b->setIconSize(QSize(SmallIcon, SmallIcon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setMenu(menu);
    b->setPopupMode(QToolButton::InstantPopup);
    m_quickLayout->insertWidget(m_quickLayout->count() - 2, b);
    return b;
}

QList<QToolButton*> Ribbon::quickAccessButtons() const
{
    QList<QToolButton*> out;
    for (int i = 0; i < m_quickLayout->count(); ++i) {
        // The stretch has no widget and the context label is no tool button, so the cast skips
        // both.
        if (auto* b = qobject_cast<QToolButton*>(m_quickLayout->itemAt(i)->widget()))
            out.append(b);
    }
    return out;
}

RibbonApplicationMenu* Ribbon::applicationMenu()
{
    if (!m_appMenu) {
        // Being a child of the ribbon, the menu inherits its style sheet and is reached by
        // bindShortcuts.
        m_appMenu = new RibbonApplicationMenu(this);
        m_appButton->show();
    }
    return m_appMenu;
}

void Ribbon::setApplicationButtonCaption(const QString& caption)
{
    m_appButton->setText(caption);
}

// Moves all tabs of the other ribbon into this one. With three tabs here, two there and position
// 1, the row becomes own 0, other 0, other 1, own 1, own 2, and the first moved tab is selected.
// Only one ribbon is merged at a time, so an earlier merge is undone first, even when the other
// ribbon turns out to be empty and the result is false.
bool Ribbon::merge(Ribbon& other, int position, const QString& contextCaption)
{
    if (&other == this)
        return false;
    unmerge();
    if (other.count() == 0)
        return false;
    // Clamped only after unmerge, which can lower count().
    position = std::clamp(position, 0, count());
    int n = 0;
    while (other.count() > 0) {
        // Index 0 each time, as the remaining tabs move up. The target index grows by n, which
        // keeps their order.
        TabEntry e = other.takeEntry(0);
        e.context = true;
        insertEntry(position + n++, e);
    }
    m_merged = &other;
    // Stays right until unmerge because addTab only appends, to the right of the merged run.
    m_mergedAt = position;
    m_mergedCount = n;
    other.hide();
    // The other ribbon is now hidden and its keys are dead with it, so the moved commands need
    // theirs registered on this one.
    bindShortcuts();
    m_contextLabel->setText(contextCaption);
    m_contextLabel->setVisible(!contextCaption.isEmpty());
    setCurrentIndex(position);
    return true;
}

void Ribbon::unmerge()
{
    if (m_mergedCount == 0)
        return;
    Ribbon* home = m_merged;
    for (int i = 0; i < m_mergedCount; ++i) {
        // The same index every time: once a tab is taken, the next merged one slides into its
        // place.
        TabEntry e = takeEntry(m_mergedAt);
        // Its keys go back with it.
        for (RibbonButton* b : e.page->findChildren<RibbonButton*>())
            if (b->action())
                removeAction(b->action());
        e.context = false;
        if (home) {
            // Appending returns the tabs in their old order, as the merge had emptied the home
            // ribbon.
            home->insertEntry(home->count(), e);
        } else {
            // With no home ribbon to return to, the taken page and button are deleted here,
            // because no tab list holds them any more.
            delete e.button;
            delete e.page;
        }
    }
    m_mergedCount = 0;
    m_merged = nullptr;
    m_contextLabel->hide();
    if (home) {
        // The home ribbon had no current tab after giving all of them away, so it starts again at
        // its first one.
        home->setCurrentIndex(0);
        home->show();
    }
    // Needed when the tab shown was one of those returned, since takeEntry then left no current
    // index.
    if (m_current < 0 && count() > 0)
        setCurrentIndex(0);
}

void Ribbon::bindShortcuts()
{
    // The search goes through all descendants: groups, quick access and the application menu. The
    // check against actions() makes repeated calls harmless and registers an action once even if
    // several buttons show it.
    for (RibbonButton* b : findChildren<RibbonButton*>()) {
        QAction* a = b->action();
        if (a && !actions().contains(a))
            addAction(a);
    }
}

void Ribbon::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    bindShortcuts();
}

QString Ribbon::contextCaption() const
{
    return isMerged() ? m_contextLabel->text() : QString();
}

void Ribbon::setColours(const RibbonColours& colours)
{
    m_colours = colours;
    applyStyle();
}

void Ribbon::setTextFont(const QFont& font)
{
    // QFontInfo gives the family the system really uses, which can differ from the one asked for.
    // A font sized in pixels reports -1 points, and applyStyle then writes no font rule.
    m_fontFamily = QFontInfo(font).family();
    m_fontPoints = font.pointSizeF();
    applyStyle();
}

void Ribbon::applyStyle()
{
    const RibbonColours& c = m_colours;
    // Stays empty while family or size is unset, and the ribbon then keeps the font it inherits.
    QString face;
    if (!m_fontFamily.isEmpty() && m_fontPoints > 0)
        face = QStringLiteral("#ribbon, #ribbon QWidget, #ribbonAppMenu, #ribbonAppMenu QWidget"
                              " { font-family: \"%1\"; font-size: %2pt; }")
                   .arg(m_fontFamily)
                   .arg(m_fontPoints);
    const QString frameHover = rgb(c.frame.lighter(118));
    // arg replaces the lowest markers still present, not those matching a position, so %1 to %13
    // must each occur at least once; dropping the last use of one would shift all later colours.
    // The first call fills %1 to %9 and the second %10 to %13: hover on the frame, the application
    // button's background, and the disabled text on frame and page. Disabled text is mixed with
    // its background, so black on a white page at 0.4 to 0.6 gives #999999.
    const QString css = QStringLiteral(
        "#ribbonFrame { background: %1; }"
        "#ribbonTab { color: %2; background: transparent; border: none; padding: 5px 6px 5px 6px;"
        "  border-top-left-radius: 3px; border-top-right-radius: 3px; }"
        "#ribbonTab:hover { background: %10; }"
        "#ribbonTab:checked { background: %3; color: %4; }"
        "#ribbonTab[context=\"true\"] { color: %9; font-weight: bold; }"
        "#ribbonTab[context=\"true\"]:checked { color: %4; border-top: 3px solid %9; }"
        "#ribbonContext { color: %9; font-weight: bold; padding: 0 8px; }"
        "#ribbonAppButton { color: %2; background: %11; border: none; padding: 5px 16px;"
        "  font-weight: bold; border-top-right-radius: 3px; }"
        "#ribbonAppButton:hover { background: %10; }"
        "#ribbonQuick { color: %2; background: transparent; border: 1px solid transparent;"
        "  border-radius: 3px; padding: 1px 5px; }"
        "#ribbonQuick:hover { background: %10; }"
        "#ribbonQuick:disabled { color: %12; }"
        "#ribbonQuick::menu-indicator { subcontrol-position: right center; }"
        "#ribbonPages, #ribbonPage { background: %3; }"
        "#ribbonPages { border-bottom: 1px solid %6; }"
        "#ribbonGroupCaption { color: %5; padding-bottom: 1px; }"
        "#ribbonSeparator { background: %6; margin: 4px 0 4px 0; }"
        "#ribbonLarge, #ribbonSmall { color: %4; background: transparent; border: 1px solid transparent;"
        "  border-radius: 3px; padding: 1px 2px; }"
        "#ribbonLarge:hover, #ribbonSmall:hover { background: %7; border-color: %8; }"
        "#ribbonLarge:pressed, #ribbonSmall:pressed, #ribbonLarge:checked, #ribbonSmall:checked"
        "  { background: %8; }"
        "#ribbonLarge:disabled, #ribbonSmall:disabled { color: %13; }"
        "#ribbonLarge::menu-indicator { subcontrol-origin: padding; subcontrol-position: bottom right; }"
        "#ribbonAppMenu { background: %3; border: 1px solid %6; }"
        "#appMenuCommands { background: %3; border-right: 1px solid %6; }"
        "#appMenuPane { background: palette(base); }"
        "#appMenuPaneCaption { color: %5; font-weight: bold; padding-bottom: 4px;"
        "  border-bottom: 1px solid %6; }"
        "#appMenuCommand, #appMenuRecent, #appMenuPin { color: %4; background: transparent;"
        "  border: 1px solid transparent; border-radius: 3px; padding: 3px 6px; text-align: left; }"
        "#appMenuCommand:hover, #appMenuRecent:hover, #appMenuPin:hover { background: %7; border-color: %8; }"
        "#appMenuCommand:disabled { color: %13; }"
        "#appMenuSeparator { background: %6; margin: 2px 4px; }")
                            .arg(rgb(c.frame), rgb(c.frameText), rgb(c.page), rgb(c.pageText), rgb(c.caption),
                                 rgb(c.line), rgb(c.hover), rgb(c.pressed), rgb(c.context))
                            .arg(frameHover, rgb(c.frame.darker(125)),
                                 rgb(QColor::fromRgbF(c.frameText.redF() * 0.6 + c.frame.redF() * 0.4,
                                                      c.frameText.greenF() * 0.6 + c.frame.greenF() * 0.4,
                                                      c.frameText.blueF() * 0.6 + c.frame.blueF() * 0.4)),
                                 rgb(QColor::fromRgbF(c.pageText.redF() * 0.4 + c.page.redF() * 0.6,
                                                      c.pageText.greenF() * 0.4 + c.page.greenF() * 0.6,
                                                      c.pageText.blueF() * 0.4 + c.page.blueF() * 0.6)));
    // A style sheet set again, even the same one, polishes every widget of the ribbon anew.
    if (styleSheet() != face + css)
        setStyleSheet(face + css);
}

} // namespace hlm
