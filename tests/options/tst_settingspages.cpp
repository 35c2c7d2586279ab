// The settings pages' editors against the Admin row: every setting goes to
// the database as entered and comes back into its editor.
#include "shell/common/CheckListEdit.h"
#include "shell/common/ColourEdit.h"
#include "platform/security/CredentialStore.h"
#include "shell/data/DataModule.h"
#include "shell/record/FieldLinks.h"
#include "schema/Catalogue.h"
#include "platform/db/Guid.h"
#include "OffscreenScreen.h"
#include "options/PictureEdit.h"
#include "options/SettingsPages.h"
#include "ShellFixture.h"
#include "platform/db/Sql.h"
#include "platform/text/UKFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace hlm;

namespace {

QList<QPair<QString, int>> portals(QSqlDatabase& db)
{
    // Each pair is built as label then stored value, the reverse of the SELECT's column order:
    // CUName is what the user reads and CUID is what the setting keeps. With no rows the list is
    // empty, and the round trip of a Portals setting is then skipped.
    QList<QPair<QString, int>> items;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT CUID, CUName FROM Portals ORDER BY CUName"));
    while (q.next())
        items.append({q.value(1).toString(), q.value(0).toInt()});
    return items;
}

// A page of the settings over a fresh read of the Admin row.
struct PageUnderTest {
    // Members are initialised in their order of declaration, so the table exists before the links
    // that refer to it. The table is opened before the page is built, which lets the page be made
    // over a row already read.
    PageUnderTest(QSqlDatabase& db, const TSettingsPageDef& def)
        : table(db, QStringLiteral("Admin")), links(table)
    {
        // Restricts the read to the one row that init() inserts under this key.
        table.SetWhere(QStringLiteral("Options = ?"), {QStringLiteral("OPTIONS")});
        table.Open();
        page.reset(BuildSettingsPage(def, links, HWDataModule->PickLists(), portals(db), nullptr).Page);
    }
    QWidget* editor(const QString& column) const { return SettingEditor(page.get(), column); }
    // The order of these three matters. They are destroyed from last to first, so the page with
    // its editors goes before the links, and the links go before the table they were built on.
    TTable table;
    TFieldLinks links;
    std::unique_ptr<QWidget> page;
};

// The member declared for a column, as a variant (invalid when none is); its
// declaration goes to *field.
QVariant memberOf(const TAdminSettings& s, const QString& table, const QString& column, TSettingField* field)
{
    // Stays invalid when no declaration matches, and *field is then left as the caller set it.
    // Callers have to test isValid() before they rely on either.
    QVariant out;
    // A generic lambda, because each member is passed with its own C++ type. Wrapping it in a
    // QVariant lets the callers pick the comparison by metatype at run time.
    auto visit = [&](const TSettingField& f, const auto& value) {
        if (table == QLatin1String(f.Table) && column == QLatin1String(f.Column)) {
            out = QVariant::fromValue(value);
            *field = f;
        }
    };
    // Both lists are walked to their end through the same visitor, without stopping at a match.
    // Since two tables are covered, the match needs the table name as well as the column name.
    ForEachAdminSetting(s, visit);
    ForEachSyncOptionsSetting(s, visit);
    return out;
}

// What the loader makes of a stored value, for a member of the given kind.
QVariant loadedFrom(const TSettingField& f, const QVariant& stored, const QVariant& member)
{
    // Rules that transform the value come first and return at once. Whatever is left falls through
    // to the second switch, where the type of the member decides the conversion.
    switch (f.Rule) {
    case TSettingRule::Alignment: {
        // Stored left, centre, full, right; held as the paragraph's left, centre, right, justified.
        const int alignment[] = {0, 1, 3, 2};
        // The stored number is used directly as the index, so it has to be 0 to 3. For example, a
        // stored 2 gives 3 and a stored 3 gives 2, while 0 and 1 stay as they are.
        return alignment[stored.toInt()];
    }
    case TSettingRule::Above:
        // The column holds a percentage and the member a factor: a stored 10 becomes 1.10 here and
        // 0.90 under the Below rule. The result is a float so that its type agrees with the
        // member's.
        return float(1.0 + stored.toDouble() / 100.0);
    case TSettingRule::Below:
        return float(1.0 - stored.toDouble() / 100.0);
    case TSettingRule::Reasons:
        return stored; // compared in the stored form below
    default:
        break;
    }
    // The expected value has to have the same metatype as the member, because compareMember()
    // compares the two variants as they are unless the member is a float.
    switch (member.metaType().id()) {
    case QMetaType::Bool:
        return stored.toBool();
    case QMetaType::Int:
        return stored.toInt();
    case QMetaType::Double:
        return stored.toDouble();
    case QMetaType::QByteArray:
        return stored.toByteArray();
    case QMetaType::QDateTime:
        return VariantToDateTime(stored);
    default:
        // A negative Clip means the text is held whole. Otherwise only the first Clip characters
        // are expected, so a stored text of 60 characters with a Clip of 40 is compared by its
        // first 40.
        return f.Clip < 0 ? stored.toString() : stored.toString().left(f.Clip);
    }
}

// A failed QCOMPARE returns from this helper only. The test is recorded as failed, but the calling
// test function carries on with its next statement.
void compareMember(const TSettingField& f, const QVariant& member, const QVariant& stored)
{
    // The member is a list of numbers while the column is text, so the list is turned back into
    // the stored form. The numbers 0 and 2 become ";0,2", and an empty list becomes a lone
    // semicolon.
    if (f.Rule == TSettingRule::Reasons) {
        QStringList numbers;
        for (int n : member.value<QList<int>>())
            numbers << QString::number(n);
        QCOMPARE(QLatin1Char(';') + numbers.join(QLatin1Char(',')), stored.toString());
        return;
    }
    const QVariant expected = loadedFrom(f, stored, member);
    // Float members take QCOMPARE's float overload, which allows for rounding, since a factor such
    // as 1.10 has no exact binary form.
    if (member.metaType().id() == QMetaType::Float)
        QCOMPARE(member.toFloat(), expected.toFloat());
    else
        QCOMPARE(member, expected);
}

const TSettingDef* findSetting(const QString& column)
{
    // Static so that the pointers handed out stay valid after the return: they point into this
    // list, which is filled on the first call and not changed later. A column that is not found
    // gives null, which the caller checks.
    static const QList<TSettingDef> all = AllSettings();
    for (const TSettingDef& d : all)
        if (d.Column == column)
            return &d;
    return nullptr;
}

} // namespace

// Tests share one database and session, while init() gives each test function and data row a new
// Admin row and data module. The round trip runs through enterNewValue(), a post, a direct read of
// the column, LoadAdminSettings() and a second page read by shownValue(). A new TSettingKind
// therefore needs a case in both helpers, and one in the comparison if its stored form is not
// plain text.
class TstSettingsPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everySettingRoundTrips_data();
    void everySettingRoundTrips();
    void bitSetsStartFromTheirDefaults();
    void checkListsKeepWhatTheyDoNotShow();
    void closedCheckListsSayWhatIsTicked_data();
    void closedCheckListsSayWhatIsTicked();
    void eachColumnOnce();
    void membersOffThePagesAreRead_data();
    void membersOffThePagesAreRead();

private:
    QSqlDatabase& db() { return m_session->db(); }
    // Enters a value other than the present one as the user would; the value the column should then hold.
    QVariant enterNewValue(const TSettingDef& d, QWidget* editor);
    // What the editor shows now, in the column's terms.
    QVariant shownValue(const TSettingDef& d, QWidget* editor);
    // Declared in order of dependence: destruction runs backwards, so a data module still alive
    // goes before the session, and the session before the test database.
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<THWDataModule> m_dm;
    QTemporaryDir m_files;
};

void TstSettingsPages::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    // Written once, ahead of the first init(), because every data module is started on this
    // database's folder.
    test::WriteConnectionSettings(*m_tdb);
    QVERIFY(m_files.isValid());
}

void TstSettingsPages::init()
{
    // The row is replaced by one that names only its key, so all other columns take the table's
    // defaults. That undoes whatever the previous test posted, and bitSetsStartFromTheirDefaults()
    // relies on it. It happens before the data module is created, so the module starts on the new
    // row.
    sql::exec(db(), QStringLiteral("DELETE FROM Admin"));
    sql::exec(db(), QStringLiteral("INSERT INTO Admin (Options) VALUES ('OPTIONS')"));
    m_dm = std::make_unique<THWDataModule>();
    m_dm->DataModuleCreate({"HLM", "--data", m_tdb->folder()});
    QVERIFY(!m_dm->ProblemOpeningDatabase);
}

void TstSettingsPages::cleanup()
{
    // The data module is destroyed here, before the next init() deletes the row it was working
    // with.
    m_dm.reset();
}

// Works through the editor widget and not through the table, so the link from editor to field is
// tested too. The result is what the column should hold, except for pictures and documents, where
// it is something the caller can check the stored bytes or markup against.
QVariant TstSettingsPages::enterNewValue(const TSettingDef& d, QWidget* editor)
{
    using K = TSettingKind;
    switch (d.Kind) {
    case K::YesNo:
    case K::List:
    case K::PickList: {
        auto* combo = qobject_cast<QComboBox*>(editor);
        // Lists filled from the classifications or the diary may hold one item here.
        if (combo->count() < 2)
            combo->addItem(QStringLiteral("Added value"), 7);
        // Moves to the next item and wraps round: with three items, index 2 leads to 0. A combo
        // with nothing selected has index -1 and so leads to 0 as well.
        const int index = (combo->currentIndex() + 1) % combo->count();
        // Qt raises activated for a choice made by the user and not for setCurrentIndex(), so the
        // signal is emitted by hand. The value returned is the item's data, which is what the
        // column stores, and not its label.
        emit combo->activated(index);
        return combo->itemData(index);
    }
    case K::Check: {
        auto* check = qobject_cast<QCheckBox*>(editor);
        // click() toggles the box and raises the same signals as a mouse click would. The state is
        // read afterwards, so the result is the new one.
        check->click();
        return check->isChecked();
    }
    case K::Folder: {
        // A folder that answers; the settings forget one that does not.
        auto* edit = qobject_cast<QLineEdit*>(editor);
        edit->setText(m_files.path());
        return m_files.path();
    }
    case K::Text: {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        // The expected text is cut just as the line edit cuts what it is given, or a narrow column
        // would look like a loss. With a maxLength of 8, both sides hold "Value of".
        const QString text = QStringLiteral("Value of %1 for the test").arg(d.Column).left(edit->maxLength());
        edit->setText(text);
        return text;
    }
    case K::Digits:
        qobject_cast<QLineEdit*>(editor)->setText(QStringLiteral("4217"));
        return QStringLiteral("4217");
    case K::Font:
        // Typed into the combo's line edit instead of chosen from the list, so the test does not
        // depend on which fonts are installed.
        qobject_cast<QComboBox*>(editor)->lineEdit()->setText(QStringLiteral("DejaVu Serif"));
        return QStringLiteral("DejaVu Serif");
    case K::Memo:
        // The line break and the tab are there on purpose: both have to survive the database and
        // the way back into the editor.
        qobject_cast<QPlainTextEdit*>(editor)->setPlainText(QStringLiteral("First line\n\tSecond line"));
        return QStringLiteral("First line\n\tSecond line");
    case K::Spin: {
        auto* spin = qobject_cast<QSpinBox*>(editor);
        // One step up, or the minimum when that would pass the maximum. In a range of 1 to 10 with
        // steps of 5, a value of 8 would become 13 and so goes to 1.
        const int v = spin->value() + spin->singleStep() <= spin->maximum() ? spin->value() + spin->singleStep()
                                                                             : spin->minimum();
        spin->setValue(v);
        return v;
    }
    case K::Decimal:
        // 3.25 has an exact binary form, so no rounding enters the later comparisons. The spin box
        // needs at least two decimals and a range that includes the value.
        qobject_cast<QDoubleSpinBox*>(editor)->setValue(3.25);
        return 3.25;
    case K::Bits:
    case K::IndexText:
    case K::Portals: {
        auto* checks = qobject_cast<TCheckListEdit*>(editor);
        // Nothing can be ticked, so the result is invalid. The caller takes that as a reason to
        // skip when the setting is a portal list.
        if (checks->count() == 0)
            return {};
        // The expected value is read back from the editor, because its form differs with the kind
        // of list: a number for bits, and text for indexes and portals.
        checks->box(checks->count() - 1)->click();
        return checks->value();
    }
    case K::Colour:
        qobject_cast<TColourEdit*>(editor)->pick(QColor(10, 20, 30));
        // The column holds red in the lowest byte and blue in the highest of the three. For (10,
        // 20, 30) that is 1966080 + 5120 + 10 = 1971210.
        return (30 << 16) | (20 << 8) | 10;
    case K::Secret:
        qobject_cast<QLineEdit*>(editor)->setText(QStringLiteral("Pa55-w0rd"));
        return QStringLiteral("Pa55-w0rd");
    case K::Picture: {
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString path = m_files.filePath(QStringLiteral("picture.jpg"));
        image.save(path, "JPG");
        qobject_cast<TPictureEdit*>(editor)->loadFile(path);
        // Returns the name of the format and not the bytes, as the caller checks the stored
        // picture by its leading signature. The file loaded is a JPEG whatever format the setting
        // declares.
        return d.Format;
    }
    case K::Document:
        qobject_cast<TDocumentEdit*>(editor)->setEditedHtml(QStringLiteral("<p><b>Open day</b> on Saturday</p>"));
        // Plain text is the expected value because Qt writes its own HTML around the content; only
        // the words can be compared reliably.
        return QStringLiteral("Open day on Saturday");
    }
    return {};
}

QVariant TstSettingsPages::shownValue(const TSettingDef& d, QWidget* editor)
{
    using K = TSettingKind;
    switch (d.Kind) {
    case K::YesNo:
    case K::List:
    case K::PickList:
        // currentData() is invalid when the stored value has no item in the list, which is why the
        // round trip may have to add one before it asks.
        return qobject_cast<QComboBox*>(editor)->currentData();
    case K::Check:
        return qobject_cast<QCheckBox*>(editor)->isChecked();
    case K::Text:
    case K::Folder:
    case K::Digits:
    case K::Secret:
        return qobject_cast<QLineEdit*>(editor)->text();
    case K::Font:
        // The text and not the item data, since a typed font name need not be an item of the list.
        return qobject_cast<QComboBox*>(editor)->currentText();
    case K::Memo:
        return qobject_cast<QPlainTextEdit*>(editor)->toPlainText();
    case K::Spin:
        return qobject_cast<QSpinBox*>(editor)->value();
    case K::Decimal:
        return qobject_cast<QDoubleSpinBox*>(editor)->value();
    case K::Bits:
    case K::IndexText:
    case K::Portals:
        return qobject_cast<TCheckListEdit*>(editor)->value();
    case K::Colour:
        return qobject_cast<TColourEdit*>(editor)->value();
    case K::Picture:
        return qobject_cast<TPictureEdit*>(editor)->value();
    case K::Document:
        return qobject_cast<TDocumentEdit*>(editor)->view()->toPlainText();
    }
    return {};
}

void TstSettingsPages::everySettingRoundTrips_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("column");
    // One row for each setting, tagged with its column so that a failure names the setting. The
    // page name travels along because the editor can only be found on the page that holds it.
    for (const TSettingsPageDef& p : SettingsPages()) {
        for (const TSettingDef& d : p.Settings)
            QTest::newRow(qPrintable(d.Column)) << p.Name << d.Column;
    }
}

void TstSettingsPages::everySettingRoundTrips()
{
    QFETCH(QString, page);
    QFETCH(QString, column);
    const TSettingsPageDef* def = FindSettingsPage(page);
    const TSettingDef* d = findSetting(column);
    QVERIFY(def && d);
    QVariant expected;
    {
        // The first page lives in this inner scope only. Its table and editors are gone before the
        // checks below, so the value they find must have come through the database.
        PageUnderTest p(db(), *def);
        QWidget* editor = p.editor(column);
        QVERIFY2(editor, "every setting has its editor, named after its column");
        expected = enterNewValue(*d, editor);
        if (d->Kind == TSettingKind::Portals && !expected.isValid())
            QSKIP("no portals delivered");
        // Entering a value must itself have put the table into edit state; the test never calls
        // for it, and the post below depends on it.
        QCOMPARE(p.table.State(), dsEdit);
        QVERIFY(m_dm->OptimisticPost(p.table));
    }
    // Reads the column by plain SQL, past the table class and the links, so an error made in the
    // same way on writing and reading would still show.
    const QVariant stored = sql::scalar(db(), QStringLiteral("SELECT %1 FROM Admin").arg(sql::ident("Admin", column)));
    // The program reads what the page stored into the member declared for it.
    TSettingField field{};
    m_dm->LoadAdminSettings();
    const QVariant member = memberOf(m_dm->AdminSettings, QStringLiteral("Admin"), column, &field);
    // Columns without a declared member give an invalid variant and are passed over. Credentials
    // are left to the Secret case, because their column holds the sealed text and the member the
    // opened one.
    if (member.isValid() && field.Rule != TSettingRule::Credential)
        compareMember(field, member, stored);
    switch (d->Kind) {
    case TSettingKind::Secret: {
        // Sealed at rest with the installation's key, and never shown again.
        QVERIFY(stored.toString().startsWith(QLatin1String(kCredentialPrefix)));
        QVERIFY(!stored.toString().contains(expected.toString()));
        QCOMPARE(UnprotectCredential(stored.toString(), InstallationKeyFile(m_tdb->folder())), expected.toString());
        // The program opens it again for its own use.
        m_dm->LoadAdminSettings();
        // The comparison names this one member, so a further Secret setting would need its own
        // member checked here.
        QCOMPARE(m_dm->AdminSettings.TMPassword, expected.toString());
        PageUnderTest back(db(), *def);
        auto* edit = qobject_cast<QLineEdit*>(back.editor(column));
        // The editor must stay empty even though a password is stored, with a placeholder in its
        // place. The case returns early because the general check at the end expects the entered
        // value to be shown.
        QVERIFY(edit->text().isEmpty());
        QVERIFY(!edit->placeholderText().isEmpty());
        return;
    }
    case TSettingKind::Document: {
        QTextDocument doc;
        // Stored markup is parsed and reduced to its text, the same form in which enterNewValue()
        // gave the expected value.
        doc.setHtml(stored.toString());
        QCOMPARE(doc.toPlainText(), expected.toString());
        break;
    }
    case TSettingKind::Picture: {
        const QByteArray bytes = stored.toByteArray();
        // The signature shows which encoding was stored: a PNG file starts with byte 0x89 and
        // "PNG", a JPEG file with 0xFF 0xD8. The new page must then give back exactly these bytes.
        QVERIFY(expected == QLatin1String("PNG") ? bytes.startsWith("\x89PNG") : bytes.startsWith("\xFF\xD8"));
        PageUnderTest back(db(), *def);
        QCOMPARE(shownValue(*d, back.editor(column)).toByteArray(), bytes);
        return;
    }
    case TSettingKind::Check:
    case TSettingKind::YesNo:
        // Compared as booleans, so it does not matter whether the column gives back a number or a
        // truth value.
        QCOMPARE(stored.toBool(), expected.toBool());
        break;
    case TSettingKind::Decimal:
        QCOMPARE(stored.toDouble(), expected.toDouble());
        break;
    case TSettingKind::Spin:
    case TSettingKind::Colour:
    case TSettingKind::Bits:
    case TSettingKind::List:
    case TSettingKind::PickList:
        QCOMPARE(stored.toLongLong(), expected.toLongLong());
        break;
    default:
        QCOMPARE(stored.toString(), expected.toString());
        break;
    }
    // A second page with a new read of the row. Nothing of the first page's editors is left that
    // could stand in for the stored value.
    PageUnderTest back(db(), *def);
    QWidget* editor = back.editor(column);
    // enterNewValue() may have added an item to the first page's combo, and a new page does not
    // have it. The item is added again and the links reloaded, so that the editor can select the
    // stored value.
    if (d->Kind == TSettingKind::List && qobject_cast<QComboBox*>(editor)->findData(expected) < 0)
        qobject_cast<QComboBox*>(editor)->addItem(QStringLiteral("Added value"), expected), back.links.Reload();
    if (d->Kind == TSettingKind::PickList && qobject_cast<QComboBox*>(editor)->findData(expected) < 0)
        qobject_cast<QComboBox*>(editor)->addItem(QStringLiteral("Added value"), expected), back.links.Reload();
    const QVariant shown = shownValue(*d, editor);
    // Numbers and truth values are compared by value and not as text, because one value can be
    // written in several ways.
    if (d->Kind == TSettingKind::Decimal)
        QCOMPARE(shown.toDouble(), expected.toDouble());
    else if (d->Kind == TSettingKind::YesNo || d->Kind == TSettingKind::Check)
        QCOMPARE(shown.toBool(), expected.toBool());
    else
        QCOMPARE(shown.toString(), expected.toString());
}

void TstSettingsPages::bitSetsStartFromTheirDefaults()
{
    // A new database's row, as its catalogue defaults make it.
    PageUnderTest vendor(db(), *FindSettingsPage(QStringLiteral("Property Options")));
    auto* report = qobject_cast<TCheckListEdit*>(vendor.editor(QStringLiteral("VendorReportOptions")));
    // 8151 is 8191 - 8 - 32, that is thirteen bits set except bits 3 and 5. The loop below expects
    // just those two boxes to be clear, which leaves the eleven names counted after it.
    QCOMPARE(report->value().toLongLong(), 8151);
    for (int i = 0; i < report->count(); ++i)
        QCOMPARE(report->box(i)->isChecked(), i != 3 && i != 5); // all but Notes and Other
    QCOMPARE(report->tickedText().split(QStringLiteral(", ")).size(), 11);

    PageUnderTest review(db(), *FindSettingsPage(QStringLiteral("Vendor Review")));
    auto* vendorStatuses = qobject_cast<TCheckListEdit*>(review.editor(QStringLiteral("VendorReviewStatuses")));
    auto* propertyStatuses = qobject_cast<TCheckListEdit*>(review.editor(QStringLiteral("PropertyReviewStatuses")));
    QCOMPARE(vendorStatuses->value().toLongLong(), 255);
    QCOMPARE(propertyStatuses->tickedText(),
             QStringLiteral("Under Offer/Application, Sale/Let Agreed, Exchanged/Let, Completed"));

    PageUnderTest automatic(db(), *FindSettingsPage(QStringLiteral("Automatic Reviews")));
    auto* reasons = qobject_cast<TCheckListEdit*>(automatic.editor(QStringLiteral("AutomaticReviews")));
    QCOMPARE(reasons->count(), 18);
    // The stored form is a semicolon and then the ticked indexes, so all eighteen items give 0 to
    // 17.
    QCOMPARE(reasons->value().toString(), QStringLiteral(";0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17"));

    // Ticking one more item adds its bit to the default, nothing else.
    report->box(3)->click();
    QVERIFY(m_dm->OptimisticPost(vendor.table));
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT VendorReportOptions FROM Admin")).toInt(), 8151 | 8);
}

void TstSettingsPages::checkListsKeepWhatTheyDoNotShow()
{
    // Bits the list does not show, and portals no longer delivered, are not the user's to lose by accident:
    // bits stay; gone portals are no longer ticked (and go with the next change).
    TCheckListEdit bits(TCheckListStore::Bits);
    bits.setItems({{"A", 0}, {"B", 1}});
    // Sets bit 1, which has a box, and bit 6, which has none: 2 + 64 = 66. After the click on the
    // first box the value must be 67, with bit 6 still in it.
    bits.setValue(qint64(1 << 1 | 1 << 6));
    QVERIFY(!bits.box(0)->isChecked() && bits.box(1)->isChecked());
    bits.box(0)->click();
    QCOMPARE(bits.value().toLongLong(), qint64(1 | 2 | 64));

    TCheckListEdit portals(TCheckListStore::TaggedIds);
    portals.setItems({{"Portal five", 5}, {"Portal twelve", 12}, {"Portal fifty", 50}});
    portals.setValue(QStringLiteral("#12#,#99#,#5#,"));
    QVERIFY(portals.box(0)->isChecked() && portals.box(1)->isChecked() && !portals.box(2)->isChecked());
    // The value is rebuilt from the ticked boxes in the order of the items, so 5 now comes before
    // 12 and the unknown 99 is gone.
    QCOMPARE(portals.value().toString(), QStringLiteral("#5#,#12#,"));
    portals.box(0)->click();
    portals.box(1)->click();
    QCOMPARE(portals.value().toString(), QString()); // nothing ticked: "All"

    TCheckListEdit reasons(TCheckListStore::IndexText);
    reasons.setItems({{"First", 0}, {"Second", 1}, {"Third", 2}});
    // A disabled item can still be ticked by the stored value and has to stay in it. Clearing the
    // third item therefore leaves ";0" and not an empty list.
    reasons.setItemEnabled(0, false);
    reasons.setValue(QStringLiteral(";0,2"));
    QVERIFY(reasons.box(0)->isChecked() && !reasons.box(0)->isEnabled());
    reasons.box(2)->click();
    QCOMPARE(reasons.value().toString(), QStringLiteral(";0"));
}

void TstSettingsPages::closedCheckListsSayWhatIsTicked_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("report default") << "VendorReportOptions" << QVariant(8151)
                                    << "Ads, Comms, Matches, Offers, Partics, Price, Purch, Status, Value, Vend, Views";
    // Bits 3 and 12 make 8 + 4096 = 4104, which picks one name from the middle of the list and one
    // from its end.
    QTest::newRow("report two") << "VendorReportOptions" << QVariant(1 << 3 | 1 << 12) << "Notes, Views";
    QTest::newRow("report none") << "VendorReportOptions" << QVariant(0) << "None selected";
    // An empty portal list reads "All", whereas an empty set of bits in the row above reads "None
    // selected".
    QTest::newRow("no portal") << "PortalsUsed" << QVariant(QString()) << "All";
}

void TstSettingsPages::closedCheckListsSayWhatIsTicked()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(QString, shown);
    PageUnderTest page(db(), *FindSettingsPage(QStringLiteral("Property Options")));
    auto* checks = qobject_cast<TCheckListEdit*>(page.editor(column));
    QVERIFY(checks && checks->isDropDown());
    checks->setValue(value);
    QCOMPARE(checks->dropButton()->text(), shown);
    // A tick changed in the open list shows at once.
    if (checks->count() > 0) {
        checks->box(0)->click();
        QVERIFY(checks->dropButton()->text() != shown);
    }
}

void TstSettingsPages::eachColumnOnce()
{
    TTable admin(db(), QStringLiteral("Admin"));
    admin.Open();
    QSet<QString> seen;
    for (const TSettingDef& d : AllSettings()) {
        // Column names must be unique across all pages, because findSetting() returns the first
        // match and each editor is looked up by its column. The field check below catches a
        // misspelt or missing column.
        QVERIFY2(!seen.contains(d.Column), qPrintable(d.Column));
        seen.insert(d.Column);
        QVERIFY2(admin.FindField(d.Column), qPrintable(d.Column));
    }
    PageUnderTest automatic(db(), *FindSettingsPage(QStringLiteral("Automatic Reviews")));
    auto* reasons = qobject_cast<TCheckListEdit*>(automatic.editor(QStringLiteral("AutomaticReviews")));
    QVERIFY(!reasons->box(0)->isEnabled() && !reasons->box(1)->isEnabled() && reasons->box(2)->isEnabled());
}

void TstSettingsPages::membersOffThePagesAreRead_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    // Keys carry the table name, so a column of one table does not hide a column of the same name
    // in the other.
    QSet<QString> edited;
    for (const TSettingDef& d : AllSettings())
        edited.insert(d.Table + QLatin1Char('.') + d.Column);
    // Only the declarations are wanted here; a default-constructed object serves to walk them and
    // its values are ignored.
    TAdminSettings settings;
    auto add = [&](const TSettingField& f, const auto&) {
        const QString table = QLatin1String(f.Table);
        const QString column = QLatin1String(f.Column);
        if (!edited.contains(table + QLatin1Char('.') + column))
            QTest::newRow(qPrintable(table + QLatin1Char('.') + column)) << table << column;
    };
    ForEachAdminSetting(settings, add);
    ForEachSyncOptionsSetting(settings, add);
}

void TstSettingsPages::membersOffThePagesAreRead()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    TSettingField field{};
    // The value held before the change, used both to choose a different one and to learn the type
    // of the member.
    const QVariant before = memberOf(m_dm->AdminSettings, table, column, &field);
    QVERIFY(before.isValid());
    // A value other than the default row's, as wide as the column takes.
    QVariant value;
    switch (before.metaType().id()) {
    case QMetaType::Bool:
        value = !before.toBool();
        break;
    case QMetaType::Int:
        value = before.toInt() + 7;
        break;
    case QMetaType::QDateTime:
        value = QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30));
        break;
    default: {
        const ColumnDef* c = Catalogue::builtIn().find(table)->column(column);
        QVERIFY(c);
        // A Guid column gets a newly made identifier. Other columns get a run of x as long as
        // their width, but at most 40: a width of 10 gives ten, and a width of 0 or less gives 40.
        value = c->type == ColumnType::Guid ? QVariant(NewGuid())
                                            : QVariant(QString(c->width > 0 ? std::min(c->width, 40) : 40, QLatin1Char('x')));
        break;
    }
    }
    // Exactly one row must change. With none, the table would have no row to load from and the
    // check below would test nothing.
    QCOMPARE(sql::execAffected(db(), QStringLiteral("UPDATE %1 SET %2 = ?").arg(table, sql::ident(table, column)),
                               {value}),
             1);
    m_dm->LoadAdminSettings();
    const QVariant member = memberOf(m_dm->AdminSettings, table, column, &field);
    // The written value goes through the loader's own rules first, so a member with a Clip of 20
    // is expected to hold only 20 of the 40 characters.
    compareMember(field, member, value);
}

HLM_TEST_MAIN_LARGE_SCREEN(TstSettingsPages)
#include "tst_settingspages.moc"
