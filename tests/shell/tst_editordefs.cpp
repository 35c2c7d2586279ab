/*
 * Exercises the shared cell and form editors from the outside: they are created by name, given
 * values through SetEditorValue and read back through EditorValue, with simulated clicks and keys
 * in between. The same editors are then driven through the grid delegate, which has to write a
 * value back in the type the cell held. Later tests cover the styles, image lists and pick lists,
 * and the data module that ties them to its own settings and spell checker. Test functions ending
 * in _data supply the rows for the function of the same name. Settings are redirected once, before
 * the first test, and the tests otherwise build their own objects.
 */
#include "platform/system/Clock.h"
#include "shell/data/DataModule.h"
#include "platform/widgets/DialogRunner.h"
#include "shell/common/EditorDefs.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/ImageLists.h"
#include "platform/db/MemTable.h"
#include "shell/common/SharedStyles.h"
#include "platform/text/SpellHighlighter.h"

#include <QAction>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace hlm;

namespace {

// A dictionary of a few words, so the editors' spelling needs no installed one.
class TWordListEngine final : public TSpellEngine {
public:
    // Lookup ignores case, so "We" at the start of a sentence matches the stored "we".
    bool Spell(const QString& word) const override { return m_words.contains(word.toLower()); }
    QStringList Suggest(const QString& word) const override
    {
        // One misspelling has one suggestion, which gives the spelling menu a known entry to look
        // for. The match is on the exact lower-case word.
        return word == QLatin1String("recieve") ? QStringList{QStringLiteral("receive")} : QStringList{};
    }
    void Add(const QString& word) override { m_words.insert(word.toLower()); }

private:
    // "recieve" is left out on purpose: the spelling test needs a word that counts as wrong.
    QSet<QString> m_words{QStringLiteral("we"), QStringLiteral("receive"), QStringLiteral("offers")};
};

// Builds an editor without a parent, so the returned pointer is its sole owner. The result is null
// for a name that has no editor. The default context carries no spell checker and no date source.
std::unique_ptr<QWidget> editor(const QString& name, const TEditorContext& ctx = {})
{
    return std::unique_ptr<QWidget>(CreateEditorByName(name, nullptr, ctx));
}

// Renders at one fixed size so that two icons can be compared pixel by pixel. A null icon gives a
// null image, and two null images are equal; imageListsAreDistinctPictures is what shows that the
// listed pictures are really there.
QImage picture(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage();
}

} // namespace

// m_dir holds the redirected settings files and lives as long as the test object, so the paths set
// in initTestCase stay valid throughout the run.
class TestEditorDefs : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase();
    void createdByName_data();
    void createdByName();
    void readOnlyTwinsRefuseEdits_data();
    void readOnlyTwinsRefuseEdits();
    void switchesToggleUnlessReadOnly();
    void todayButtonTakesTheClocksDate();
    void valuesThroughTheUserProperty();
    void spellMemoKeepsPlainTextWithLiveSpelling();
    void gridDelegateWritesBackAsTheCellHeldIt();
    void gridDelegateTogglesSwitchCells();
    void statusStylesFollowTheSettings_data();
    void statusStylesFollowTheSettings();
    void fixedStyles();
    void imageListsAreDistinctPictures();
    void pickListsFindTheirPictures();
    void dataModuleSpellingSetUpAndToldOnce();
    void gridEditorsShareOneLiveSpelling();
    void gridColumnsUseTheSharedEditorsAndPickLists();
};

void TestEditorDefs::initTestCase()
{
    // Standard locations now point at Qt's test folders, which keeps the run away from the user's
    // real files.
    QStandardPaths::setTestModeEnabled(true);
    // This has to happen before a QSettings object is created, because a path change does not
    // affect existing ones. It covers the INI format, for both user and machine scope.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("user")));
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, m_dir.filePath(QStringLiteral("machine")));
}

void TestEditorDefs::createdByName_data()
{
    QTest::addColumn<QString>("name");
    // An empty class name marks a name for which no editor may be created.
    QTest::addColumn<QString>("className");
    QTest::newRow("OffOnCheckBox") << "OffOnCheckBox" << "hlm::TOffOnCheckBox";
    QTest::newRow("ToggleSwitchDefault") << "ToggleSwitchDefault" << "hlm::TToggleSwitch";
    QTest::newRow("DatedNotesDate") << "DatedNotesDate" << "hlm::TDateTodayEdit";
    QTest::newRow("DatedNotesDateRO") << "DatedNotesDateRO" << "hlm::TDateTodayEdit";
    QTest::newRow("DatedNotesMemo") << "DatedNotesMemo" << "QPlainTextEdit";
    QTest::newRow("DatedNotesMemoRO") << "DatedNotesMemoRO" << "QPlainTextEdit";
    QTest::newRow("GenericRichEditWithSpellCheck") << "GenericRichEditWithSpellCheck" << "hlm::TSpellMemoEdit";
    QTest::newRow("a pick list is not one of these") << "DeviceTypeCombo" << "";
    // Names are matched with their exact case.
    QTest::newRow("wrong case") << "datednotesdate" << "";
}

void TestEditorDefs::createdByName()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    auto w = editor(name);
    // Creation and lookup have to agree: an unknown name gives neither a widget nor a definition.
    if (className.isEmpty()) {
        QVERIFY(!w);
        QVERIFY(!FindEditorDef(name));
        return;
    }
    QVERIFY(w);
    // The meta-object gives the exact class, so a subclass would fail here. That keeps the two
    // memo rows on a bare QPlainTextEdit and tells TToggleSwitch from TOffOnCheckBox.
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    QCOMPARE(w->objectName(), name);
    // The RO suffix and the ReadOnly flag have to go together, in both directions: a name without
    // the suffix must not be read-only.
    QCOMPARE(FindEditorDef(name)->ReadOnly, name.endsWith(QLatin1String("RO")));
}

void TestEditorDefs::readOnlyTwinsRefuseEdits_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("editable");
    QTest::newRow("DatedNotesMemo") << "DatedNotesMemo" << true;
    QTest::newRow("DatedNotesMemoRO") << "DatedNotesMemoRO" << false;
    QTest::newRow("DatedNotesDate") << "DatedNotesDate" << true;
    QTest::newRow("DatedNotesDateRO") << "DatedNotesDateRO" << false;
}

// Sends the same key input to an editable editor and to its read-only twin, then checks whether
// the value moved. Setting the starting value from the program has to work on both, otherwise the
// final comparison would mean nothing.
void TestEditorDefs::readOnlyTwinsRefuseEdits()
{
    QFETCH(QString, name);
    QFETCH(bool, editable);
    auto w = editor(name);
    const bool isDate = name.startsWith(QLatin1String("DatedNotesDate"));
    const QVariant before = isDate ? QVariant(QDate(2024, 2, 1)) : QVariant(QStringLiteral("Called vendor"));
    SetEditorValue(w.get(), before);
    w->show();
    // Focus and typed keys need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    if (isDate) {
        auto* d = static_cast<TDateTodayEdit*>(w.get());
        QCOMPARE(d->todayButton() != nullptr, editable); // the read-only twin has no Today button
        d->dateEdit()->setFocus();
        // With the day section selected, Key_Up turns 1 February 2024 into 2 February in the
        // editable twin.
        d->dateEdit()->setSelectedSection(QDateTimeEdit::DaySection);
        QTest::keyClick(d->dateEdit(), Qt::Key_Up);
    } else {
        w->setFocus();
        QTest::keyClicks(w.get(), QStringLiteral(" back"));
    }
    // Any difference counts as an edit, so it does not matter where in the memo the typed text
    // landed.
    QCOMPARE(EditorValue(w.get()) != before, editable);
}

void TestEditorDefs::switchesToggleUnlessReadOnly()
{
    for (const QString& name : {QStringLiteral("OffOnCheckBox"), QStringLiteral("ToggleSwitchDefault")}) {
        auto w = editor(name);
        // The cast has to succeed for both names, so the toggle switch must derive from
        // TOffOnCheckBox.
        auto* box = qobject_cast<TOffOnCheckBox*>(w.get());
        QVERIFY(box);
        // A new switch reads as false, not as an empty value. From here the value goes to true by
        // the click, back to false by Space, stays false on the read-only click, and becomes true
        // when set by the program.
        QCOMPARE(EditorValue(box), QVariant(false));
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(EditorValue(box), QVariant(true));
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        QCOMPARE(EditorValue(box), QVariant(false));
        box->setReadOnly(true);
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(EditorValue(box), QVariant(false));
        SetEditorValue(box, true); // the program still sets the value
        QCOMPARE(EditorValue(box), QVariant(true));
    }
}

void TestEditorDefs::todayButtonTakesTheClocksDate()
{
    // Just after midnight on the day the clocks go forward.
    FixedClock clock(QDateTime(QDate(2025, 3, 30), QTime(0, 30)));
    auto w = editor(QStringLiteral("DatedNotesDate"));
    auto* d = static_cast<TDateTodayEdit*>(w.get());
    // The date starts empty, so a date seen after the click can only have come from the button.
    QVERIFY(!d->date().isValid());
    QTest::mouseClick(d->todayButton(), Qt::LeftButton);
    QCOMPARE(d->date(), QDate(2025, 3, 30));

    // A date given by the caller wins over the clock.
    TEditorContext ctx;
    // The fixed clock is still in force here, so 30 March 2025 would show up if the caller's
    // function were ignored.
    ctx.Today = [] { return QDate(2024, 12, 31); };
    auto w2 = editor(QStringLiteral("DatedNotesDate"), ctx);
    auto* d2 = static_cast<TDateTodayEdit*>(w2.get());
    QTest::mouseClick(d2->todayButton(), Qt::LeftButton);
    QCOMPARE(d2->date(), QDate(2024, 12, 31));

    auto ro = editor(QStringLiteral("DatedNotesDateRO"));
    auto* dro = static_cast<TDateTodayEdit*>(ro.get());
    // The read-only twin has no button to click, so the method is called directly. It has to leave
    // the date empty.
    dro->setToToday();
    QVERIFY(!dro->date().isValid());
}

// Feeds the editors values of other types than their own and checks what they turn into, including
// the empty value a database null would bring.
void TestEditorDefs::valuesThroughTheUserProperty()
{
    auto date = editor(QStringLiteral("DatedNotesDate"));
    // The time of day is dropped: 3 June 2024 14:05 reads back as the plain date, and is shown
    // with the day first as 03/06/2024.
    SetEditorValue(date.get(), QDateTime(QDate(2024, 6, 3), QTime(14, 5)));
    QCOMPARE(EditorValue(date.get()), QVariant(QDate(2024, 6, 3)));
    QCOMPARE(static_cast<TDateTodayEdit*>(date.get())->dateEdit()->text(), QStringLiteral("03/06/2024"));
    // Text in year-month-day order is accepted as a date too.
    SetEditorValue(date.get(), QStringLiteral("2023-01-09"));
    QCOMPARE(EditorValue(date.get()), QVariant(QDate(2023, 1, 9)));
    SetEditorValue(date.get(), QVariant());
    QCOMPARE(EditorValue(date.get()).toDate(), QDate()); // no date shows empty
    QCOMPARE(static_cast<TDateTodayEdit*>(date.get())->dateEdit()->text().trimmed(), QString());

    auto memo = editor(QStringLiteral("DatedNotesMemo"));
    SetEditorValue(memo.get(), QStringLiteral("line 1\nline 2"));
    QCOMPARE(EditorValue(memo.get()), QVariant(QStringLiteral("line 1\nline 2")));
    SetEditorValue(memo.get(), QVariant());
    // A memo given an empty variant reads back as an empty string, not as an invalid variant.
    QCOMPARE(EditorValue(memo.get()), QVariant(QString()));
}

void TestEditorDefs::spellMemoKeepsPlainTextWithLiveSpelling()
{
    // The context holds a plain pointer to the checker, so the checker is declared before the
    // editor and is destroyed after it.
    TSpellChecker checker;
    checker.SetEngine(std::make_unique<TWordListEngine>());
    TEditorContext ctx;
    ctx.Spell = &checker;
    auto w = editor(QStringLiteral("GenericRichEditWithSpellCheck"), ctx);
    auto* memo = qobject_cast<TSpellMemoEdit*>(w.get());
    QVERIFY(memo);
    QVERIFY(LiveSpellingOf(memo->document()));

    // Memo mode: markup is text like any other.
    SetEditorValue(memo, QStringLiteral("<b>We</b> recieve offers"));
    // Had the text been taken as rich text, the tags would have vanished from the value read back.
    QCOMPARE(EditorValue(memo), QVariant(QStringLiteral("<b>We</b> recieve offers")));

    SetEditorValue(memo, QStringLiteral("We recieve offers"));
    memo->resize(300, 100);
    memo->show();
    QVERIFY(QTest::qWaitForWindowExposed(memo));
    QTextCursor c = memo->textCursor();
    // The misspelt word starts at position 3 of "We recieve offers", so position 5 lies inside it.
    // The menu is then asked for at the point where that cursor is drawn.
    c.setPosition(5);
    memo->setTextCursor(c);
    // The caller owns the menu. The action found below belongs to it, so the menu has to stay
    // alive until the action has been triggered.
    std::unique_ptr<QMenu> m(memo->createSpellingContextMenu(memo->cursorRect(c).center()));
    QAction* fix = nullptr;
    for (QAction* a : m->actions()) {
        if (a->text() == QLatin1String("receive"))
            fix = a;
    }
    QVERIFY(fix);
    // Triggering the suggestion replaces just the wrong word and leaves the rest of the text as it
    // was.
    fix->trigger();
    QCOMPARE(memo->toPlainText(), QStringLiteral("We receive offers"));

    // Without a checker (spelling switched off) the editor has no live spelling.
    auto plain = editor(QStringLiteral("GenericRichEditWithSpellCheck"));
    QVERIFY(!LiveSpellingOf(static_cast<QTextEdit*>(plain.get())->document()));
}

// Runs the delegate's cycle by hand as a view would: create the editor, load it from the cell,
// change it, store it. One date editor serves cells of two types, so the type to store has to come
// from the cell.
void TestEditorDefs::gridDelegateWritesBackAsTheCellHeldIt()
{
    QStandardItemModel model(1, 3);
    // Column 0 holds a date with a time and column 1 a plain date; the editor shows 2 January 2024
    // for both.
    model.setData(model.index(0, 0), QDateTime(QDate(2024, 1, 2), QTime(9, 30)), Qt::EditRole);
    model.setData(model.index(0, 1), QDate(2024, 1, 2), Qt::EditRole);
    model.setData(model.index(0, 2), QStringLiteral("Old note"), Qt::EditRole);

    TEditorDefDelegate date(QStringLiteral("DatedNotesDate"));
    for (int col : {0, 1}) {
        std::unique_ptr<QWidget> e(date.createEditor(nullptr, {}, model.index(0, col)));
        date.setEditorData(e.get(), model.index(0, col));
        QCOMPARE(EditorValue(e.get()), QVariant(QDate(2024, 1, 2)));
        SetEditorValue(e.get(), QDate(2024, 5, 6));
        date.setModelData(e.get(), &model, model.index(0, col));
    }
    // The stored type is kept but the old time is not: 09:30 becomes midnight on the new date.
    QCOMPARE(model.data(model.index(0, 0), Qt::EditRole), QVariant(QDateTime(QDate(2024, 5, 6), QTime(0, 0))));
    QCOMPARE(model.data(model.index(0, 1), Qt::EditRole), QVariant(QDate(2024, 5, 6)));

    std::unique_ptr<QWidget> e(date.createEditor(nullptr, {}, model.index(0, 1)));
    // Clearing the editor has to store a null in the cell, not leave the old date standing.
    SetEditorValue(e.get(), QVariant());
    date.setModelData(e.get(), &model, model.index(0, 1));
    QVERIFY(model.data(model.index(0, 1), Qt::EditRole).isNull());

    TEditorDefDelegate ro(QStringLiteral("DatedNotesMemoRO"));
    std::unique_ptr<QWidget> memo(ro.createEditor(nullptr, {}, model.index(0, 2)));
    QVERIFY(qobject_cast<QPlainTextEdit*>(memo.get())->isReadOnly());
    // The program can still change a read-only editor's text, so the delegate itself must refuse
    // to store it.
    SetEditorValue(memo.get(), QStringLiteral("Changed"));
    ro.setModelData(memo.get(), &model, model.index(0, 2));
    QCOMPARE(model.data(model.index(0, 2), Qt::EditRole), QVariant(QStringLiteral("Old note")));
}

// Switch cells get no editor widget: the delegate changes the model straight from mouse and key
// events and paints the switch itself.
void TestEditorDefs::gridDelegateTogglesSwitchCells()
{
    QStandardItemModel model(1, 2);
    model.setData(model.index(0, 0), false, Qt::EditRole);
    model.setData(model.index(0, 1), false, Qt::EditRole);
    // The second cell starts out the same as the first but is not editable, so the flag alone
    // decides the different outcome.
    model.item(0, 1)->setEditable(false);
    TEditorDefDelegate del(QStringLiteral("OffOnCheckBox"));
    QStyleOptionViewItem opt;
    // The cell is 40 by 20, so the click at (10, 10) falls inside it and the one at (60, 10) to
    // its right.
    opt.rect = QRect(0, 0, 40, 20);
    opt.state |= QStyle::State_Enabled;
    QVERIFY(!del.createEditor(nullptr, opt, model.index(0, 0))); // toggled in place

    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    // A true result means the event was used. The toggle happens on the button's release.
    QVERIFY(del.editorEvent(&click, &model, opt, model.index(0, 0)));
    QCOMPARE(model.data(model.index(0, 0), Qt::EditRole), QVariant(true));
    QMouseEvent outside(QEvent::MouseButtonRelease, QPointF(60, 10), QPointF(60, 10), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QVERIFY(!del.editorEvent(&outside, &model, opt, model.index(0, 0)));
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QVERIFY(del.editorEvent(&space, &model, opt, model.index(0, 0)));
    // This also confirms that the outside click changed nothing: the value was true before Space,
    // and a stray toggle would have made it true again here.
    QCOMPARE(model.data(model.index(0, 0), Qt::EditRole), QVariant(false));
    // A cell that may not be edited keeps its value.
    QVERIFY(!del.editorEvent(&click, &model, opt, model.index(0, 1)));
    QCOMPARE(model.data(model.index(0, 1), Qt::EditRole), QVariant(false));

    // The cell paints without an editor.
    QImage img(40, 20, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    del.paint(&p, opt, model.index(0, 0));
    p.end();
    // The image was filled with white, so another colour at this point, halfway across and a
    // quarter of the way down, proves that the delegate drew there.
    QVERIFY(img.pixelColor(20, 5) != QColor(Qt::white));
}

// The text colour is worked out from the background one channel at a time: in these rows a channel
// of 64 or less gives 255, and one of 65 or more gives 0. So (64, 65, 64) gives (255, 0, 255), and
// (0, 0, 128) gives (255, 255, 0).
void TestEditorDefs::statusStylesFollowTheSettings_data()
{
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    QTest::newRow("dark blue") << QColor(0, 0, 128) << QColor(255, 255, 0);
    QTest::newRow("pale") << QColor(200, 220, 240) << QColor(0, 0, 0);
    QTest::newRow("at 64 and 65") << QColor(64, 65, 64) << QColor(255, 0, 255);
    QTest::newRow("black") << QColor(0, 0, 0) << QColor(255, 255, 255);
}

void TestEditorDefs::statusStylesFollowTheSettings()
{
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    THWDataModule dm;
    // The repository is held by reference and reads the module's colours when asked, so the
    // assignments below show up without a refresh call.
    const TStyleRepository& styles = dm.cxStyleRepository();
    // Not loaded yet: the style sets nothing rather than white on nothing.
    QVERIFY(!styles.Style(QStringLiteral("StatusColor3")).Color.isValid());
    QVERIFY(!styles.Style(QStringLiteral("StatusColor3")).TextColor.isValid());

    dm.StatusColours.StatusColors[3] = background;
    // This is a copy: it keeps the colours of this moment when the setting changes further down.
    const TcxStyle s = styles.Style(QStringLiteral("StatusColor3"));
    QCOMPARE(s.Color, background);
    QCOMPARE(s.TextColor, text);
    QCOMPARE(s.Data(Qt::BackgroundRole).value<QBrush>().color(), background);
    QCOMPARE(s.Data(Qt::ForegroundRole).value<QBrush>().color(), text);
    // A status style sets no font, so the role stays empty and the view's own font applies.
    QVERIFY(!s.Data(Qt::FontRole).isValid());

    // A reload of the colours (the Options window closing) reaches the style at once.
    dm.StatusColours.StatusColors[3] = QColor(255, 255, 255);
    // Asking by number and asking by the name "StatusColor3" reach the same colour.
    QCOMPARE(styles.StatusColor(3).Color, QColor(255, 255, 255));
    // Numbers 0 and 11 have to come back as a style without a colour.
    QVERIFY(!styles.StatusColor(11).Color.isValid());
    QVERIFY(!styles.Style(QStringLiteral("StatusColor0")).Color.isValid());
}

void TestEditorDefs::fixedStyles()
{
    // Built on its own, without a data module, so the fixed styles must not depend on loaded
    // settings.
    const TStyleRepository styles;
    // Adding or removing a named style means changing this count.
    QCOMPARE(TStyleRepository::Names().size(), 17);
    QVERIFY(styles.Style(QStringLiteral("StrikeOut")).Font->strikeOut());
    QVERIFY(!styles.Style(QStringLiteral("Normal")).Font->strikeOut());
    QCOMPARE(styles.Style(QStringLiteral("PieText")).TextColor, QColor(Qt::white));
    QVERIFY(styles.Style(QStringLiteral("LargeBanner")).Font->pointSize()
            > styles.Style(QStringLiteral("MediumBanner")).Font->pointSize());
    QVERIFY(styles.Style(QStringLiteral("OrigInactiveColor")).Color.isValid());
    const TcxStyle unknown = styles.Style(QStringLiteral("NoSuchStyle"));
    // An unknown name gives a style with nothing set, so a caller can apply it without changing
    // the look.
    QVERIFY(!unknown.Font && !unknown.Color.isValid() && !unknown.TextColor.isValid());
    QVERIFY(!styles.StatusColor(1).Color.isValid()); // no colour source
}

void TestEditorDefs::imageListsAreDistinctPictures()
{
    // Each list is paired with the number of pictures expected in it.
    const QList<std::pair<const TImageList*, int>> lists{
        {&NavImageList(), 10}, {&ImageList(), 7}, {&TimeImageList(), 12}};
    for (const auto& [list, count] : lists) {
        QCOMPARE(list->Count(), count);
        QList<QImage> seen;
        for (int i = 0; i < count; ++i) {
            const QImage img = picture(list->Icon(i));
            QVERIFY2(!img.isNull(), qPrintable(list->Name() + QString::number(i)));
            // A picture is compared with those before it in its own list; the same picture in two
            // different lists would pass.
            QVERIFY2(!seen.contains(img), qPrintable(list->Name() + QStringLiteral(" repeats picture ") + QString::number(i)));
            seen << img;
        }
        // Indexes run from 0 to count - 1, and the first one past the end gives a null icon.
        QVERIFY(list->Icon(count).isNull());
        QVERIFY(!list->Icon(0).pixmap(32, 32).isNull());
    }
}

void TestEditorDefs::pickListsFindTheirPictures()
{
    TPickLists lists;
    DefineSharedPickLists(lists);
    // E-mail (4) is the fourth picture; a preferred entry's "Evening only" (14) the tenth.
    QCOMPARE(picture(PickListIcon(lists[QStringLiteral("DeviceTypeCombo")], 4)), picture(ImageList().Icon(3)));
    // The picture index is again one less than the stored value: 7 gives index 6.
    // PrefTimeImageCombo shows that this is not a general rule, as 14 gives index 9.
    QCOMPARE(picture(PickListIcon(lists[QStringLiteral("TelephoneCombo")], 7)), picture(ImageList().Icon(6)));
    QCOMPARE(picture(PickListIcon(lists[QStringLiteral("PrefTimeImageCombo")], 14)), picture(TimeImageList().Icon(9)));
    QVERIFY(PickListIcon(lists[QStringLiteral("PrefTimeImageCombo")], 0).isNull()); // no time given
    // This list has no pictures at all, so even a valid value gives a null icon.
    QVERIFY(PickListIcon(lists[QStringLiteral("TenureCombo")], 1).isNull());
}

// Follows one data module from a damaged dictionary to the single message the user gets, and then
// checks that the live-spelling choice carries over to a second module.
void TestEditorDefs::dataModuleSpellingSetUpAndToldOnce()
{
    QTemporaryDir data;
    THWDataModule dm;
    dm.DataFolder = data.path();
    // A broken dictionary of the agency's own is not passed over for the system's.
    const QString own = QDir(data.path()).filePath(QStringLiteral("Dictionaries"));
    QVERIFY(QDir().mkpath(own));
    QFile dic(QDir(own).filePath(QStringLiteral("en_GB.dic")));
    QVERIFY(dic.open(QIODevice::WriteOnly));
    // The file exists but cannot be read as a dictionary, which is a different case from having
    // none.
    dic.write("garbage");
    dic.close();

    dm.SetupSpelling(QStringLiteral("jo"));
    QVERIFY(!dm.AddictSpell().Available());
    // The user's own word list sits beside the dictionary and takes its name from the user passed
    // in: "jo" gives jo_sp.adl.
    QCOMPARE(dm.AddictSpell().UserDictionary(), QDir(own).filePath(QStringLiteral("jo_sp.adl")));
    QVERIFY(dm.AddictSpell().LiveSpelling());

    ScriptedDialogRunner runner;
    dm.AdminSettings.DoSpellChecking = false;
    // This call must not use up the one message per run, since the call after switching spelling
    // on still has to report.
    QVERIFY(!dm.ReportSpellingProblem()); // not wanted: nothing to tell
    QVERIFY(!dm.EditorContext().Spell);
    dm.AdminSettings.DoSpellChecking = true;
    // The context hands out the checker whenever spelling is wanted, even while its dictionary is
    // unavailable.
    QCOMPARE(dm.EditorContext().Spell, &dm.AddictSpell());
    // The answer has to be queued before the call that opens the dialog.
    runner.answer(mrOk);
    QVERIFY(dm.ReportSpellingProblem());
    QVERIFY(!dm.ReportSpellingProblem()); // once per run
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen().first().text.contains(QStringLiteral("Spell checking is switched off")));
    QCOMPARE(runner.faults(), 0);

    // Editors made now still work, without spelling underlines.
    std::unique_ptr<QWidget> w(dm.CreateSharedEditor(QStringLiteral("GenericRichEditWithSpellCheck"), nullptr));
    QVERIFY(w);

    // The live-spelling choice is kept for this OS user.
    dm.SetLiveSpelling(false);
    THWDataModule next;
    next.DataFolder = data.path();
    next.SetupSpelling(QStringLiteral("jo"));
    // A new module for the same user picks up the stored choice, while another user name still
    // gets the default, which is on.
    QVERIFY(!next.AddictSpell().LiveSpelling());
    next.SetupSpelling(QStringLiteral("other"));
    QVERIFY(next.AddictSpell().LiveSpelling());
}

// Live spelling belongs to one grid editor at a time: starting it on an editor takes it away from
// the previous one. The order of calls matters, as each step relies on which editor held it
// before.
void TestEditorDefs::gridEditorsShareOneLiveSpelling()
{
    THWDataModule dm;
    QTextEdit first, second;
    QPlainTextEdit plain;
    dm.GenericGridSpellCheckInitEdit(&first);
    QVERIFY(!LiveSpellingOf(first.document())); // spelling switched off

    dm.AdminSettings.DoSpellChecking = true;
    dm.GenericGridSpellCheckInitEdit(&first);
    QVERIFY(LiveSpellingOf(first.document()));
    dm.GenericGridSpellCheckInitEdit(&second);
    QVERIFY(!LiveSpellingOf(first.document()));
    QVERIFY(LiveSpellingOf(second.document()));
    QCOMPARE(dm.FLastLiveEdit.data(), &second);
    dm.GenericGridSpellCheckInitEdit(&plain); // not a rich-text editor: nothing moves
    QVERIFY(LiveSpellingOf(second.document()));
    {
        QTextEdit gone;
        dm.GenericGridSpellCheckInitEdit(&gone);
    }
    // The remembered editor has been destroyed, and the pointer must have gone null by itself;
    // otherwise the next call would reach into freed memory to switch spelling off there.
    QVERIFY(!dm.FLastLiveEdit);
    dm.GenericGridSpellCheckInitEdit(&first); // after the last editor was freed
    QVERIFY(LiveSpellingOf(first.document()));
}

// The widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestEditorDefs)
void TestEditorDefs::gridColumnsUseTheSharedEditorsAndPickLists()
{
    // The data set is declared outside the inner block because both grids use data that must
    // outlive them, or would otherwise be tied to the module's lifetime.
    TMemTable m;
    m.AddField(QStringLiteral("Kind"), ftInteger);
    m.AddField(QStringLiteral("Done"), ftBoolean);
    m.CreateDataSet();
    m.Append();
    m.FieldByName(QStringLiteral("Kind")).SetAsInteger(4);
    m.FieldByName(QStringLiteral("Done")).SetAsBoolean(true);
    m.Post();
    auto done = TGridColumn::Field(QStringLiteral("Done"), QStringLiteral("Done"), QStringLiteral("Done"));
    done.Editor = QStringLiteral("ToggleSwitchDefault");
    auto kind = TGridColumn::Field(QStringLiteral("Kind"), QStringLiteral("Kind"), QStringLiteral("Kind"));
    {
        // The module comes before the grid, so the grid is destroyed first and does not outlive
        // its editors within this block.
        THWDataModule dm;
        kind.Values = GridValueList(dm.PickList(QStringLiteral("DeviceTypeCombo")));
        TGrid grid;
        // The order given here sets the column numbers used below: Kind is 0 and Done is 1.
        grid.SetColumns({kind, done});
        grid.SetDataSet(&m);
        // The data module's editors are the grid's while it lives.
        QVERIFY(qobject_cast<TEditorDefDelegate*>(grid.View()->itemDelegateForColumn(1)));
        const QModelIndex cell = grid.Model()->index(0, 0);
        // The cell shows the pick list's description, not the stored number 4.
        QCOMPARE(cell.data().toString(), dm.PickList(QStringLiteral("DeviceTypeCombo")).DescriptionOf(4));
        QCOMPARE(picture(cell.data(Qt::DecorationRole).value<QIcon>()), picture(ImageList().Icon(3)));
        QVERIFY(!grid.FilterColumnList().first().pickList.isEmpty());
    }
    TGrid grid;
    grid.SetColumns({done});
    // The column still names its editor, but the module that supplied it is gone, so the grid
    // falls back to having no delegate for it.
    QCOMPARE(grid.View()->itemDelegateForColumn(0), nullptr);
}

#include "tst_editordefs.moc"
