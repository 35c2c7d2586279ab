/*
 * Tests a registry-style store of keys and values kept through QSettings. The INI paths are
 * pointed into a temporary directory before the first test, and both roots are emptied before each
 * test and data row, so no test sees another's keys. Most tests create or open a key, write and
 * read values through the handle they get, and close it. Some then look at the same data through
 * RegistrySettings, to show that handles and plain settings code share one store.
 */
#include "platform/widgets/GridLayout.h"
#include "shell/common/LiteRegistry.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace hlm;

class tst_LiteRegistry : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void missingKey();
    void createWriteRead();
    void namesIgnoreCase();
    void valueLength_data();
    void valueLength();
    void accessAndHandles();
    void oddNames_data();
    void oddNames();
    void rootsAreSeparate();
    void sharedWithSettingsStores();
    void gridLayoutsPerUser();

private:
    QTemporaryDir m_dir;
};

void tst_LiteRegistry::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Has to come before a root is first used: setPath does not affect QSettings objects that
    // already exist.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("user")));
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, m_dir.filePath(QStringLiteral("machine")));
}

void tst_LiteRegistry::init()
{
    for (HKEY_ROOT root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        auto s = RegistrySettings(root);
        s->clear();
        // clear changes only what is held in memory; sync writes the empty state out.
        s->sync();
    }
}

// Handle 0 means that no key was opened. It can be passed on without a check: a read gives an
// empty string, a write returns false, and closing it is accepted.
void tst_LiteRegistry::missingKey()
{
    QCOMPARE(OpenRegKey(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\HLM"), KEY_READ), HKEY(0));
    QVERIFY(!RegKeyExists(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\HLM")));
    QCOMPARE(ReadRegString(0, QStringLiteral("MRUH")), QString());
    QVERIFY(!RegValueExists(0, QStringLiteral("MRUH")));
    QVERIFY(!WriteRegString(0, QStringLiteral("MRUH"), QStringLiteral("x")));
    CloseRegKey(0);
}

void tst_LiteRegistry::createWriteRead()
{
    const HKEY key = CreateRegKey(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\HLM"), false);
    QVERIFY(key != 0);
    QVERIFY(RegKeyExists(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\HLM")));
    // Creating SOFTWARE\HLM makes its parent exist as well.
    QVERIFY(RegKeyExists(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE")));
    QVERIFY(!RegValueExists(key, QStringLiteral("MRUH")));
    QVERIFY(WriteRegString(key, QStringLiteral("MRUH"), QStringLiteral("{A},{B}")));
    CloseRegKey(key);

    const HKEY again = OpenRegKey(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\HLM"), KEY_READ);
    // The first handle is closed by now, yet its number is not given out again, so a stale handle
    // does not come to mean a newer key.
    QVERIFY(again != 0 && again != key);
    QVERIFY(RegValueExists(again, QStringLiteral("MRUH")));
    QCOMPARE(ReadRegString(again, QStringLiteral("MRUH")), QStringLiteral("{A},{B}"));
    // QCOMPARE takes a null and an empty QString as equal, so a read cannot tell a missing value
    // from an empty one; RegValueExists can.
    QCOMPARE(ReadRegString(again, QStringLiteral("MRUP")), QString());
    CloseRegKey(again);
    QCOMPARE(ReadRegString(again, QStringLiteral("MRUH")), QString()); // closed

    // An existing key is opened, not made again; its values stay.
    const HKEY existing = CreateRegKey(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\HLM"), false);
    QCOMPARE(ReadRegString(existing, QStringLiteral("MRUH")), QStringLiteral("{A},{B}"));
    CloseRegKey(existing);

    // Created and closed at once: the key exists, the handle is no longer open.
    const HKEY closed = CreateRegKey(HKEY_CURRENT_USER, QStringLiteral("Software\\HLM\\Empty"), true);
    QVERIFY(closed != 0);
    QVERIFY(RegKeyExists(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\HLM\\Empty")));
    QVERIFY(!WriteRegString(closed, QStringLiteral("X"), QStringLiteral("y")));
}

// The first spelling written is the one that stays: writing MRUH and then mruh leaves one entry,
// named MRUH, that holds "second". Key paths are just as lenient, as "software/hlm/" opens
// SOFTWARE\HLM in spite of its case, its forward slashes and the one at its end.
void tst_LiteRegistry::namesIgnoreCase()
{
    const HKEY key = CreateRegKey(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\HLM"), false);
    QVERIFY(WriteRegString(key, QStringLiteral("MRUH"), QStringLiteral("first")));
    QVERIFY(WriteRegString(key, QStringLiteral("mruh"), QStringLiteral("second")));
    CloseRegKey(key);
    const HKEY other = OpenRegKey(HKEY_CURRENT_USER, QStringLiteral("software/hlm/"), KEY_READ);
    QVERIFY(other != 0);
    QCOMPARE(ReadRegString(other, QStringLiteral("Mruh")), QStringLiteral("second"));
    CloseRegKey(other);
    auto s = RegistrySettings(HKEY_CURRENT_USER);
    QCOMPARE(s->childGroups(), QStringList{QStringLiteral("SOFTWARE")});
    s->beginGroup(QStringLiteral("SOFTWARE/HLM"));
    QVERIFY(s->childKeys().contains(QStringLiteral("MRUH")));
    QVERIFY(!s->childKeys().contains(QStringLiteral("mruh")));
}

void tst_LiteRegistry::valueLength_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("readBack");
    QTest::newRow("empty") << 0 << true;
    QTest::newRow("at the limit") << MaxRegString << true;
    QTest::newRow("one over") << MaxRegString + 1 << false;
    QTest::newRow("very long") << 100000 << false;
}

// The limit applies to reading, not to writing: a value of MaxRegString + 1 characters is stored
// and exists, but reads back empty instead of cut short. The limit counts characters. The letter
// used takes two bytes in UTF-8, so a limit in UTF-8 bytes would fail the row "at the limit".
void tst_LiteRegistry::valueLength()
{
    QFETCH(int, length);
    QFETCH(bool, readBack);
    const QString text = QString(length, QChar(u'\u00E9'));
    const HKEY key = CreateRegKey(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\HLM"), false);
    QVERIFY(WriteRegString(key, QStringLiteral("V"), text));
    QVERIFY(RegValueExists(key, QStringLiteral("V")));
    QCOMPARE(ReadRegString(key, QStringLiteral("V")), readBack ? text : QString());
    CloseRegKey(key);
}

// Access belongs to the handle, not to the key. Two handles are open on the same key at once; the
// one for reading refuses to write, the one for writing reads nothing, and what the second writes
// is seen by the first without opening it again.
void tst_LiteRegistry::accessAndHandles()
{
    CreateRegKey(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\HLM"), true);
    const HKEY readOnly = OpenRegKey(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\HLM"), KEY_READ);
    QVERIFY(!WriteRegString(readOnly, QStringLiteral("X"), QStringLiteral("y")));
    const HKEY writeOnly = OpenRegKey(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\HLM"), KEY_WRITE);
    QVERIFY(WriteRegString(writeOnly, QStringLiteral("X"), QStringLiteral("y")));
    QCOMPARE(ReadRegString(writeOnly, QStringLiteral("X")), QString());
    QCOMPARE(ReadRegString(readOnly, QStringLiteral("X")), QStringLiteral("y"));
    CloseRegKey(readOnly);
    CloseRegKey(writeOnly);
    CloseRegKey(writeOnly); // twice is harmless
    // A made-up number acts like a closed handle.
    QCOMPARE(ReadRegString(HKEY(987654321), QStringLiteral("X")), QString());
}

void tst_LiteRegistry::oddNames_data()
{
    QTest::addColumn<QString>("valueName");
    QTest::addColumn<bool>("writable");
    QTest::newRow("blank inside") << "Node ID" << true;
    QTest::newRow("quotes") << "it's \"quoted\"" << true;
    QTest::newRow("non-ASCII") << "N\u00F8de\u20AC" << true;
    QTest::newRow("brackets and equals") << "[a]=b;c" << true;
    QTest::newRow("empty") << "" << false;
    // QSettings separates groups with a slash, so this value would land in a subkey named a.
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("backslash") << "a\\b" << false;
    QTest::newRow("the empty-key mark") << "(key)" << false;
}

// The text written holds an equals sign, a semicolon and quotes, which have a meaning in INI
// files, so it has to be escaped to come back whole. A refused name must leave nothing behind: the
// write returns false, the value does not exist, and the read is empty.
void tst_LiteRegistry::oddNames()
{
    QFETCH(QString, valueName);
    QFETCH(bool, writable);
    const HKEY key = CreateRegKey(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\HLM"), false);
    QCOMPARE(WriteRegString(key, valueName, QStringLiteral("v=1;\"x\"")), writable);
    QCOMPARE(RegValueExists(key, valueName), writable);
    QCOMPARE(ReadRegString(key, valueName), writable ? QStringLiteral("v=1;\"x\"") : QString());
    CloseRegKey(key);
}

void tst_LiteRegistry::rootsAreSeparate()
{
    const HKEY machine = CreateRegKey(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\HLM"), false);
    QVERIFY(WriteRegString(machine, QStringLiteral("QXTNodeID"), QStringLiteral("agency-HQ")));
    CloseRegKey(machine);
    // The same path was created under the machine root only, so the user root must not show it.
    QVERIFY(!RegKeyExists(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\HLM")));
    const HKEY read = OpenRegKey(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\HLM"), KEY_READ);
    QCOMPARE(ReadRegString(read, QStringLiteral("QXTNodeID")), QStringLiteral("agency-HQ"));
    CloseRegKey(read);
}

void tst_LiteRegistry::sharedWithSettingsStores()
{
    CreateRegKey(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\HLM"), true);
    auto s = RegistrySettings(HKEY_CURRENT_USER);
    // RegistryGroup gives the path as QSettings wants it, in the spelling already stored: Software
    // becomes SOFTWARE because that key exists, while HLMUserSettings, which does not exist yet,
    // keeps the spelling it was asked with.
    QCOMPARE(RegistryGroup(*s, QStringLiteral("Software\\HLM\\HLMUserSettings")),
             QStringLiteral("SOFTWARE/HLM/HLMUserSettings"));
    s->setValue(RegistryGroup(*s, QStringLiteral("Software\\HLM")) + QStringLiteral("/Layout"), QStringLiteral("1"));
    s->sync();
    const HKEY key = OpenRegKey(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\HLM"), KEY_READ);
    // Written as Layout through QSettings and read as layout through a handle: the handle's
    // reading ignores case for such values too.
    QCOMPARE(ReadRegString(key, QStringLiteral("layout")), QStringLiteral("1"));
    CloseRegKey(key);
}

// Layouts are kept apart by user and by grid name. The same grid name under two users gives two
// texts, and a grid that was never saved loads as an empty string. The grid names hold a slash,
// which a plain value name may not.
void tst_LiteRegistry::gridLayoutsPerUser()
{
    TGridLayoutStore& store = UserGridLayouts();
    store.Save(QStringLiteral("{USER-1}"), QStringLiteral("Property/List"), QStringLiteral("one"));
    store.Save(QStringLiteral("{USER-2}"), QStringLiteral("Property/List"), QStringLiteral("two"));
    QCOMPARE(store.Load(QStringLiteral("{USER-1}"), QStringLiteral("Property/List")), QStringLiteral("one"));
    QCOMPARE(store.Load(QStringLiteral("{USER-2}"), QStringLiteral("Property/List")), QStringLiteral("two"));
    QCOMPARE(store.Load(QStringLiteral("{USER-1}"), QStringLiteral("Applicant/List")), QString());
    // Kept in the user's own store, under the program's key.
    QVERIFY(RegKeyExists(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\HLM\\Grids")));
}

// No application object is made, so the store has to work without one.
QTEST_APPLESS_MAIN(tst_LiteRegistry)
#include "tst_literegistry.moc"
