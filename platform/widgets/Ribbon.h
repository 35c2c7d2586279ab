#pragma once

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QToolButton>
#include <QWidget>

class QAction;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QMenu;
class QStackedWidget;
class QVBoxLayout;

namespace hlm {

class Ribbon;

// The colours a ribbon is painted with; the program's skins set them.
struct RibbonColours {
    QColor frame{0x2b, 0x57, 0x9a};     // band behind the quick-access bar and the tab row
    QColor frameText{Qt::white};
    QColor page{0xf5, 0xf6, 0xf7};      // the tab page and the selected tab
    QColor pageText{0x26, 0x26, 0x26};
    QColor caption{0x6a, 0x6a, 0x6a};   // group captions
    QColor line{0xd6, 0xd9, 0xdc};      // group separators and the page's lower edge
    QColor hover{0xdd, 0xe8, 0xf6};
    QColor pressed{0xc3, 0xd6, 0xef};
    QColor context{0xf0, 0xa3, 0x0a};   // tabs merged in from a document window
};

// A tool button that shows an action under a caption of its own: the ribbon's
// buttons often read shorter than their actions ("Generate" for "Reporting").
// Enabled, visible, checked, icon and tip follow the action; a click triggers it.
class RibbonButton : public QToolButton {
    Q_OBJECT
public:
    RibbonButton(QAction* action, const QString& caption, QWidget* parent = nullptr);
    QAction* action() const { return m_action; }

signals:
    // Just before a click triggers the action (a menu closes itself first).
    void aboutToTrigger();

private:
    void sync();
    QPointer<QAction> m_action;
    QString m_caption;
};

// One captioned group of a tab: large buttons (icon above caption) and columns
// of up to three small buttons (icon beside caption), left to right. When its
// tab runs out of room the group shows every button small and, with less room
// still, collapses into one button that drops down its commands.
class RibbonGroup : public QWidget {
    Q_OBJECT
public:
    enum class Size { Large, Small, Collapsed };

    explicit RibbonGroup(const QString& caption, QWidget* parent = nullptr);

    QString caption() const { return m_captionText; }
    QToolButton* addLargeButton(QAction* action, const QString& caption = {});
    QToolButton* addSmallButton(QAction* action, const QString& caption = {});
    // A large button that drops down a menu.
    QToolButton* addLargeMenuButton(const QString& caption, const QIcon& icon, QMenu* menu);
    void addWidget(QWidget* widget);

    // The buttons as added (the collapsed group's own button not among them).
    QList<QToolButton*> buttons() const;
    // The button with exactly this caption; nullptr when there is none.
    QToolButton* button(const QString& caption) const;

    Size size() const { return m_size; }
    // Lays the group out at that size; a group holding other widgets never collapses.
    void setSize(Size size);
    bool canCollapse() const;
    // Lays the buttons out again (a command was shown or hidden).
    void refresh();
    // The button a collapsed group shows.
    QToolButton* collapsedButton() const { return m_collapsed; }

private:
    struct Entry {
        QWidget* widget = nullptr;
        bool large = false; // as added
    };
    void relayout();
    void fillCollapsedMenu();

    QHBoxLayout* m_items = nullptr;
    QList<Entry> m_entries;
    QString m_captionText;
    Size m_size = Size::Large;
    QToolButton* m_collapsed = nullptr;
    QMenu* m_collapsedMenu = nullptr;
    QSet<QWidget*> m_hiddenByCollapse;
};

// One page of the ribbon: its groups side by side.
class RibbonTab : public QWidget {
    Q_OBJECT
public:
    explicit RibbonTab(const QString& caption, QWidget* parent = nullptr);

    QString caption() const { return m_caption; }
    RibbonGroup* addGroup(const QString& caption);
    QList<RibbonGroup*> groups() const { return m_groups; }
    RibbonGroup* group(const QString& caption) const;
    // Sizes the groups to the width: all large when they fit; otherwise groups
    // from the right go small, then collapse, until they fit.
    void fitGroups(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_caption;
    QHBoxLayout* m_layout = nullptr;
    QList<RibbonGroup*> m_groups;
};

// The drop-down of the application button: a column of commands and a side
// pane of recent items, each with a pin. Items the user unpins stay listed
// until the menu closes; the owner reads the pins when it has closed.
class RibbonApplicationMenu : public QFrame {
    Q_OBJECT
public:
    explicit RibbonApplicationMenu(QWidget* parent = nullptr);

    QToolButton* addAction(QAction* action, const QString& caption = {});
    void addSeparator();

    void setExtraPaneCaption(const QString& caption);
    QString extraPaneCaption() const;
    void clearExtraPane();
    // text: what the owner needs to open the item; display: what the user reads.
    void addExtraPaneItem(const QString& text, const QString& display, const QIcon& icon, bool pinned = true);
    int extraPaneCount() const { return int(m_items.size()); }
    QString extraPaneText(int index) const;
    QString extraPaneDisplay(int index) const;
    bool isPinned(int index) const;
    void setPinned(int index, bool pinned);
    // As a click on the item: the menu closes and extraPaneItemClicked follows.
    void clickExtraPaneItem(int index);

    // Rebuilds (aboutToShow), then shows the menu at the point.
    void popup(const QPoint& globalPos);
    QList<QToolButton*> buttons() const;

signals:
    void aboutToShow();
    void extraPaneItemClicked(const QString& text);
    void closedUp();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    struct Item {
        QString text;
        QString display;
        QToolButton* pin = nullptr;
        QWidget* row = nullptr;
    };
    QVBoxLayout* m_commands = nullptr;
    QVBoxLayout* m_pane = nullptr;
    QLabel* m_paneCaption = nullptr;
    QList<Item> m_items;
};

// The ribbon: a quick-access bar on top, the application button and the tab
// row below it, and the pages of the tabs. A document window may have a
// ribbon of its own; merge() shows its tabs in this ribbon while it is active.
class Ribbon : public QWidget {
    Q_OBJECT
public:
    explicit Ribbon(QWidget* parent = nullptr);

    RibbonTab* addTab(const QString& caption);
    int count() const { return int(m_tabs.size()); }
    RibbonTab* tab(int index) const;
    // The tab with exactly this caption; nullptr when there is none.
    RibbonTab* tab(const QString& caption) const;
    int indexOf(const RibbonTab* tab) const;
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    RibbonTab* currentTab() const { return tab(m_current); }
    // The button of the tab, for tests and for styling.
    QToolButton* tabButton(int index) const;

    // Quick-access bar.
    QToolButton* addQuickAccessButton(QAction* action, const QString& caption = {});
    QToolButton* addQuickAccessMenu(const QString& caption, const QIcon& icon, const QList<QAction*>& actions);
    QList<QToolButton*> quickAccessButtons() const;

    // The application button left of the tabs; the menu exists once asked for.
    RibbonApplicationMenu* applicationMenu();
    QToolButton* applicationButton() const { return m_appButton; }
    void setApplicationButtonCaption(const QString& caption);

    // Shows the tabs of another ribbon here from `position` on, marked as a
    // context captioned `contextCaption`, and activates the first of them. The
    // other ribbon is hidden meanwhile; unmerge() gives its tabs back. A
    // ribbon merged already is unmerged first. False when there is nothing to merge.
    bool merge(Ribbon& other, int position, const QString& contextCaption);
    void unmerge();
    bool isMerged() const { return m_merged != nullptr; }
    Ribbon* mergedRibbon() const { return m_merged; }
    QString contextCaption() const;

    void setColours(const RibbonColours& colours);
    const RibbonColours& colours() const { return m_colours; }
    // The face of every caption of the ribbon (its style sheet keeps the
    // ribbon from taking its parent's font).
    void setTextFont(const QFont& font);

    // Makes the shortcuts of every command shown here work while the ribbon is
    // shown (a hidden button takes no keys). Runs on show and on merging; a
    // window that adds commands later calls it again.
    void bindShortcuts();

signals:
    void currentChanged(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct TabEntry {
        RibbonTab* page = nullptr;
        QToolButton* button = nullptr;
        bool context = false;
    };
    QToolButton* makeTabButton(const QString& caption);
    void insertEntry(int index, const TabEntry& entry);
    TabEntry takeEntry(int index);
    void onTabClicked(QToolButton* button);
    void applyStyle();

    RibbonColours m_colours;
    QString m_fontFamily;
    qreal m_fontPoints = 0;
    QWidget* m_frame = nullptr;
    QHBoxLayout* m_quickLayout = nullptr;
    QHBoxLayout* m_tabRow = nullptr;
    QToolButton* m_appButton = nullptr;
    QLabel* m_contextLabel = nullptr;
    QStackedWidget* m_stack = nullptr;
    RibbonApplicationMenu* m_appMenu = nullptr;
    QList<TabEntry> m_tabs;
    int m_current = -1;
    QPointer<Ribbon> m_merged;
    int m_mergedAt = 0;
    int m_mergedCount = 0;
};

} // namespace hlm
