/*
 * Exercises the ribbon widget through its public calls and simulated mouse clicks and keys, then
 * checks captions, visibility, positions and signal counts. Two helpers serve the merge tests: one
 * builds a small document ribbon, the other reads back the tab order of a ribbon. The test
 * functions share no state; each sets up its own ribbons and actions on the stack. Where a
 * document ribbon is merged into a main one, the actions belong to the main ribbon or the test, so
 * commands do not depend on the document ribbon's lifetime.
 */
#include "Ribbon.h"
#include "RibbonIcons.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

using namespace hlm;

namespace {

// Reads the tabs through count() and tab(), so tabs merged in from another ribbon are listed too,
// at the positions they currently hold.
QStringList captions(const Ribbon& r)
{
    QStringList out;
    for (int i = 0; i < r.count(); ++i)
        out << r.tab(i)->caption();
    return out;
}

// A ribbon of a document window: one tab per caption, each with a group and a button.
std::unique_ptr<Ribbon> documentRibbon(const QStringList& tabs, QObject* actionOwner)
{
    // The buttons' actions are parented to actionOwner, not to the new ribbon, so destroying the
    // ribbon leaves them alive. The tab "Options" gets a group "Options group" with a button
    // "Options go".
    auto r = std::make_unique<Ribbon>();
    for (const QString& t : tabs)
        r->addTab(t)->addGroup(t + QStringLiteral(" group"))->addLargeButton(new QAction(t + QStringLiteral(" go"), actionOwner));
    return r;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared.
// commandIcons_data is not a test itself: by its name suffix it supplies the rows for
// commandIcons.
class TestRibbon : public QObject {
    Q_OBJECT

private slots:
    void buttonsFollowTheirActions();
    void smallButtonsStackInColumnsOfThree();
    void tabsSwitchByClick();
    void mergeShowsDocumentTabsUntilUnmerged();
    void mergeEdgeCases();
    void applicationMenuPinsAndClicks();
    void quickAccessBar();
    void groupsGoSmallThenCollapse();
    void commandIcons_data();
    void commandIcons();
    void shortcutsWorkWhileShown();
};

void TestRibbon::buttonsFollowTheirActions()
{
    Ribbon ribbon;
    // Declared after the ribbon and so destroyed before it, which means the button has to cope
    // with its action going first.
    QAction report(QStringLiteral("Reporting"));
    RibbonGroup* g = ribbon.addTab(QStringLiteral("Home"))->addGroup(QStringLiteral("Reports"));
    // The second argument gives the button a caption of its own, here different from the action's
    // text "Reporting".
    QToolButton* b = g->addLargeButton(&report, QStringLiteral("Generate"));
    ribbon.show();
    QCOMPARE(b->text(), QStringLiteral("Generate"));
    QCOMPARE(g->button(QStringLiteral("Generate")), b);

    QSignalSpy triggered(&report, &QAction::triggered);
    report.setEnabled(false);
    QVERIFY(!b->isEnabled());
    QCOMPARE(b->text(), QStringLiteral("Generate")); // the caption survives the action's changes
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(triggered.count(), 0);

    report.setEnabled(true);
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(triggered.count(), 1);

    report.setVisible(false);
    // isHidden() reports the button's own hidden state, so the check does not depend on whether
    // its parents are on screen.
    QVERIFY(b->isHidden());
    report.setVisible(true);
    QVERIFY(!b->isHidden());

    // Without a caption of its own the button follows the action's text, and button() finds it by
    // the new text after a change.
    QAction plain(QStringLiteral("Valuation Report"));
    QCOMPARE(g->addSmallButton(&plain)->text(), QStringLiteral("Valuation Report"));
    plain.setText(QStringLiteral("Valuations"));
    QVERIFY(g->button(QStringLiteral("Valuations")));
}

void TestRibbon::smallButtonsStackInColumnsOfThree()
{
    Ribbon ribbon;
    RibbonGroup* g = ribbon.addTab(QStringLiteral("Home"))->addGroup(QStringLiteral("Modules"));
    QList<QToolButton*> buttons;
    // Seven buttons fill columns of three: 0 to 2, 3 to 5, and 6 alone in a third.
    for (int i = 0; i < 7; ++i)
        buttons << g->addSmallButton(new QAction(QStringLiteral("Module %1").arg(i), &ribbon));
    ribbon.resize(900, 140);
    ribbon.show();
    // Positions mean something only once the layout has run, so the checks wait until the window
    // is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&ribbon));
    // Mapped into ribbon coordinates, so that positions compare correctly whatever the buttons'
    // parents are.
    const auto x = [&](int i) { return buttons.at(i)->mapTo(&ribbon, QPoint()).x(); };
    const auto y = [&](int i) { return buttons.at(i)->mapTo(&ribbon, QPoint()).y(); };
    QCOMPARE(x(1), x(0));
    QCOMPARE(x(2), x(0));
    QVERIFY(x(3) > x(0));
    QCOMPARE(y(3), y(0));
    QVERIFY(y(1) > y(0) && y(2) > y(1));
    QVERIFY(x(6) > x(3));
}

void TestRibbon::tabsSwitchByClick()
{
    Ribbon ribbon;
    // The padding spaces are part of the caption. The lookups at the end show that tab() compares
    // the whole string: "Home" without the spaces finds nothing.
    ribbon.addTab(QStringLiteral("    Home    "));
    ribbon.addTab(QStringLiteral("      Administration      "));
    ribbon.show();
    // The first tab added is current without any call to setCurrentIndex().
    QCOMPARE(ribbon.currentIndex(), 0);
    QVERIFY(ribbon.tabButton(0)->isChecked());
    // Created after the tabs are added, so that only changes made by the clicks are counted.
    QSignalSpy changed(&ribbon, &Ribbon::currentChanged);
    QTest::mouseClick(ribbon.tabButton(1), Qt::LeftButton);
    QCOMPARE(ribbon.currentIndex(), 1);
    QVERIFY(ribbon.tabButton(1)->isChecked() && !ribbon.tabButton(0)->isChecked());
    QCOMPARE(changed.count(), 1);
    // A click on the current tab keeps it.
    QTest::mouseClick(ribbon.tabButton(1), Qt::LeftButton);
    QVERIFY(ribbon.tabButton(1)->isChecked());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(ribbon.tab(QStringLiteral("    Home    ")), ribbon.tab(0));
    QVERIFY(!ribbon.tab(QStringLiteral("Home")));
}

void TestRibbon::mergeShowsDocumentTabsUntilUnmerged()
{
    Ribbon main;
    main.addTab(QStringLiteral("Home"));
    main.addTab(QStringLiteral("Administration"));
    main.show();
    auto doc = documentRibbon({QStringLiteral("Options"), QStringLiteral("Layout")}, &main);
    doc->show();
    // Kept to show by pointer comparison that merging moves the tab object itself instead of
    // building a copy.
    RibbonTab* options = doc->tab(0);

    // Position 2 puts the document's tabs behind the two own ones, so Options becomes tab 2 and
    // Layout tab 3. The first merged tab also becomes current.
    QVERIFY(main.merge(*doc, 2, QStringLiteral("Options")));
    QCOMPARE(captions(main), (QStringList{"Home", "Administration", "Options", "Layout"}));
    QCOMPARE(main.currentIndex(), 2);
    QCOMPARE(main.currentTab(), options);
    QVERIFY(main.isMerged());
    QCOMPARE(main.contextCaption(), QStringLiteral("Options"));
    QCOMPARE(doc->count(), 0);
    QVERIFY(doc->isHidden());
    // The merged tab's buttons still work.
    QToolButton* go = options->groups().first()->buttons().first();
    // buttons() hands out QToolButton pointers; the cast reaches the action behind the button.
    QSignalSpy triggered(qobject_cast<RibbonButton*>(go)->action(), &QAction::triggered);
    // Going to Layout and back makes the main ribbon's own tab row bring up the merged page before
    // its button is clicked.
    QTest::mouseClick(main.tabButton(3), Qt::LeftButton);
    QTest::mouseClick(main.tabButton(2), Qt::LeftButton);
    QTest::mouseClick(go, Qt::LeftButton);
    QCOMPARE(triggered.count(), 1);

    main.unmerge();
    QCOMPARE(captions(main), (QStringList{"Home", "Administration"}));
    QCOMPARE(captions(*doc), (QStringList{"Options", "Layout"}));
    QVERIFY(!doc->isHidden());
    QVERIFY(!main.isMerged());
    QCOMPARE(main.contextCaption(), QString());
    // The tab row of the document works on its own again.
    QTest::mouseClick(doc->tabButton(1), Qt::LeftButton);
    QCOMPARE(doc->currentIndex(), 1);
    // The main ribbon fell back to its first tab when the current one left, and a click in the
    // document's row no longer moves it.
    QCOMPARE(main.currentIndex(), 0);
}

void TestRibbon::mergeEdgeCases()
{
    Ribbon main;
    main.addTab(QStringLiteral("Home"));
    main.addTab(QStringLiteral("Administration"));
    // Selects the second tab so that the later check for index 0 tells something: after a merged
    // tab goes, the first tab becomes current, not the one selected before the merge.
    main.setCurrentIndex(1);

    // A ribbon without tabs and the ribbon itself are both refused: merge() returns false and the
    // state stays unmerged.
    Ribbon empty;
    QVERIFY(!main.merge(empty, 2, QStringLiteral("x")));
    QVERIFY(!main.merge(main, 2, QStringLiteral("x")));
    QVERIFY(!main.isMerged());

    // Merging another document's ribbon gives the first one its tabs back.
    auto first = documentRibbon({QStringLiteral("Letters")}, &main);
    auto second = documentRibbon({QStringLiteral("Diary"), QStringLiteral("View")}, &main);
    QVERIFY(main.merge(*first, 2, QStringLiteral("Letters")));
    QVERIFY(main.merge(*second, 2, QStringLiteral("Diary")));
    QCOMPARE(captions(main), (QStringList{"Home", "Administration", "Diary", "View"}));
    QCOMPARE(captions(*first), QStringList{"Letters"});

    // A document ribbon that goes while merged takes its tabs with it.
    second.reset();
    // The merged ribbon no longer exists here, so unmerge() must not reach for it.
    main.unmerge();
    QCOMPARE(captions(main), (QStringList{"Home", "Administration"}));
    QCOMPARE(main.currentIndex(), 0);

    // A position past the end merges at the end.
    QVERIFY(main.merge(*first, 99, QString()));
    QCOMPARE(captions(main), (QStringList{"Home", "Administration", "Letters"}));
    main.unmerge();
}

void TestRibbon::applicationMenuPinsAndClicks()
{
    Ribbon ribbon;
    ribbon.addTab(QStringLiteral("Home"));
    ribbon.show();
    QVERIFY(ribbon.applicationButton()->isHidden());
    // The first call to applicationMenu() is what makes the application button appear; a ribbon
    // that never asks for the menu keeps it hidden.
    RibbonApplicationMenu* menu = ribbon.applicationMenu();
    QVERIFY(!ribbon.applicationButton()->isHidden());

    QAction about(QStringLiteral("About"));
    QSignalSpy aboutTriggered(&about, &QAction::triggered);
    menu->addAction(&about);
    menu->setExtraPaneCaption(QStringLiteral("Recent Applicants/Properties"));
    int rebuilt = 0;
    QObject::connect(menu, &RibbonApplicationMenu::aboutToShow, menu, [&] {
        ++rebuilt;
        // The handler runs at each popup, so without clearing first the second popup would show
        // four items instead of two.
        menu->clearExtraPane();
        menu->addExtraPaneItem(QStringLiteral("Hone"), QStringLiteral("1 High Street"), {});
        menu->addExtraPaneItem(QStringLiteral("Ptwo"), QStringLiteral("Ann Buyer"), {});
    });
    QSignalSpy clicked(menu, &RibbonApplicationMenu::extraPaneItemClicked);
    QSignalSpy closed(menu, &RibbonApplicationMenu::closedUp);

    QTest::mouseClick(ribbon.applicationButton(), Qt::LeftButton);
    QVERIFY(menu->isVisible());
    QCOMPARE(rebuilt, 1);
    QCOMPARE(menu->extraPaneCount(), 2);
    QVERIFY(menu->isPinned(0) && menu->isPinned(1));
    menu->setPinned(1, false);
    QVERIFY(!menu->isPinned(1));
    // Acts like a click on the item: the menu closes and the signal carries the item's first
    // string, "Hone", as its first argument.
    menu->clickExtraPaneItem(0);
    QVERIFY(!menu->isVisible());
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().first().toString(), QStringLiteral("Hone"));
    // Only a lower bound, so closing may emit the signal more than once.
    QVERIFY(closed.count() >= 1);
    // After closing the owner still reads the pins.
    QVERIFY(!menu->isPinned(1));

    // Popping up again rebuilds the pane, everything pinned again.
    menu->popup(QPoint(0, 0));
    QCOMPARE(rebuilt, 2);
    QVERIFY(menu->isPinned(1));
    QToolButton* aboutButton = menu->buttons().first();
    QTest::mouseClick(aboutButton, Qt::LeftButton);
    QCOMPARE(aboutTriggered.count(), 1);
    QVERIFY(!menu->isVisible());
}

void TestRibbon::quickAccessBar()
{
    Ribbon ribbon;
    ribbon.addTab(QStringLiteral("Home"));
    QAction cascade(QStringLiteral("Cascade")), bug(QStringLiteral("Bug Test")), about(QStringLiteral("About"));
    // Hidden before its button exists, so the button has to take over the state at creation and
    // keep it when the ribbon is shown.
    bug.setVisible(false);
    QToolButton* help = ribbon.addQuickAccessMenu(QStringLiteral("Help"), {}, {&about});
    ribbon.addQuickAccessButton(&cascade);
    QToolButton* bugButton = ribbon.addQuickAccessButton(&bug);
    ribbon.show();
    // The menu button and the hidden button count too: Help, Cascade and Bug Test make three.
    QCOMPARE(ribbon.quickAccessButtons().size(), 3);
    QCOMPARE(help->menu()->actions(), QList<QAction*>{&about});
    QVERIFY(bugButton->isHidden());
    bug.setVisible(true);
    QVERIFY(bugButton->isVisible());
    // The bar sits above the tab row.
    QVERIFY(help->mapTo(&ribbon, QPoint()).y() < ribbon.tabButton(0)->mapTo(&ribbon, QPoint()).y());
}

// Short of room, groups from the right show their buttons small, then collapse
// into one button whose menu holds their commands; with room again they grow back.
void TestRibbon::groupsGoSmallThenCollapse()
{
    Ribbon ribbon;
    RibbonTab* tab = ribbon.addTab(QStringLiteral("Home"));
    QList<RibbonGroup*> groups;
    for (int g = 0; g < 4; ++g) {
        RibbonGroup* group = tab->addGroup(QStringLiteral("Group %1").arg(g));
        for (int b = 0; b < 3; ++b)
            group->addLargeButton(new QAction(QStringLiteral("Command number %1-%2").arg(g).arg(b), &ribbon));
        groups << group;
    }
    const auto sizes = [&] {
        QList<RibbonGroup::Size> out;
        for (RibbonGroup* g : groups)
            out << g->size();
        return out;
    };
    using S = RibbonGroup::Size;
    // fitGroups() is called directly with a width, so the ribbon is never shown. That is why
    // visibility is checked below with isVisibleTo(), which ignores hidden ancestors.
    tab->fitGroups(5000);
    QCOMPARE(sizes(), (QList<S>{S::Large, S::Large, S::Large, S::Large}));
    // Taken while all groups are large, so it is the width they need at full size. Being 40 pixels
    // short of it shrinks the last group and leaves the first alone.
    const int large = tab->sizeHint().width();
    tab->fitGroups(large - 40);
    QCOMPARE(sizes().last(), S::Small);
    QCOMPARE(sizes().first(), S::Large);
    tab->fitGroups(200);
    QCOMPARE(sizes().last(), S::Collapsed);
    QVERIFY(groups.last()->collapsedButton()->isVisibleTo(groups.last()));
    for (QToolButton* b : groups.last()->buttons())
        QVERIFY(!b->isVisibleTo(groups.last()));
    // The collapsed group's menu offers its commands.
    QMenu* menu = groups.last()->collapsedButton()->menu();
    // Emitted by hand, so that a menu filled on this signal gets its entries without popping up on
    // screen.
    emit menu->aboutToShow();
    QCOMPARE(menu->actions().size(), 3);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Command number 3-0"));
    tab->fitGroups(5000);
    QCOMPARE(sizes(), (QList<S>{S::Large, S::Large, S::Large, S::Large}));
    for (QToolButton* b : groups.last()->buttons())
        QVERIFY(b->isVisibleTo(groups.last()));
}

void TestRibbon::commandIcons_data()
{
    // The column names must match those fetched in commandIcons(), which runs once per row.
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("icon");
    QTest::newRow("save") << "Save" << "document-save";
    // Contains "Save" as well, yet must not get the save icon. The doubled ampersand is how action
    // texts write a literal one; the row "Draft & Send" covers a single one.
    QTest::newRow("save and exit") << "Save && Exit" << "system-log-out";
    QTest::newRow("print preview") << "Print Preview" << "document-print-preview";
    QTest::newRow("map all") << "Map All" << "internet-web-browser";
    QTest::newRow("add vendor") << "Add Vendor" << "x-office-address-book";
    QTest::newRow("draft and send") << "Draft & Send" << "mail-message-new";
    QTest::newRow("unknown") << "Zzyzx" << "applications-other";
}

// Every command shows an icon: its own, else one its caption suggests, built in.
void TestRibbon::commandIcons()
{
    QFETCH(QString, caption);
    QFETCH(QString, icon);
    QCOMPARE(CommandIconName(caption), icon);
    QVERIFY(!BuiltInIcon(icon).isNull());
    QVERIFY(BuiltInIcon(icon).availableSizes().contains(QSize(32, 32)));
    Ribbon ribbon;
    QAction a(caption);
    QToolButton* b = ribbon.addTab(QStringLiteral("Home"))->addGroup(QStringLiteral("G"))->addLargeButton(&a);
    QVERIFY(!b->icon().isNull());
    // Equal cache keys mean that both icons share the same data, so BuiltInIcon() has to hand out
    // the same icon again for a name, not load a new one.
    QCOMPARE(b->icon().cacheKey(), BuiltInIcon(icon).cacheKey());
}

// A command's keys work while the ribbon showing it is shown, also after its
// tabs were merged into another ribbon; a hidden document ribbon takes none.
void TestRibbon::shortcutsWorkWhileShown()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* main = new Ribbon(&window);
    layout->addWidget(main);
    main->addTab(QStringLiteral("Home"));
    // Has no parent and is not shown, so the first key press finds the command on a ribbon that is
    // not on screen.
    auto doc = std::make_unique<Ribbon>();
    QAction save(QStringLiteral("Save"));
    save.setShortcut(QKeySequence::Save);
    doc->addTab(QStringLiteral("Record"))->addGroup(QStringLiteral("Record"))->addLargeButton(&save);
    QSignalSpy triggered(&save, &QAction::triggered);
    window.show();
    window.activateWindow();
    // Shortcuts reach only the active window, so the key presses wait for activation.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(triggered.count(), 0); // not shown anywhere yet
    QVERIFY(main->merge(*doc, 1, QStringLiteral("Property")));
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(triggered.count(), 1);
    main->unmerge();
    // After unmerge() the button is back in the document ribbon; with that hidden, the keys must
    // leave the count at 1.
    doc->hide();
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(triggered.count(), 1);
}

// Generates main() with an application object and runs the test class. The moc file is included
// after it because a class with Q_OBJECT defined in a source file needs its generated code in the
// same file.
QTEST_MAIN(TestRibbon)
#include "tst_ribbon.moc"
