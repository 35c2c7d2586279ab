/*
 * Tests the rules behind the image manager without its window: which drops are allowed, how cards
 * move between kinds, and how they are saved to and loaded from NewImages. TCaptureCards holds the
 * cards by kind with a changed mark for each, and a TScratchFolder holds the picture files they
 * refer to. SaveCapturedImages looks at the kinds that are marked, so a test that fills a view
 * directly must call SetChanged before saving, while Drop and the delete calls set the mark
 * themselves. A card without a GUID has not been stored yet; saving gives it one, and later saves
 * find its row by it. Each test starts with one house and no images.
 */
#include "CaptureRules.h"
#include "ImageFile.h"
#include "ShellFixture.h"
#include "Sql.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;

namespace {

QImage picture(int w, int h, QRgb colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// With no argument the card counts as new; with a GUID it counts as already stored. It has no
// picture, which is enough for the drag and delete rules.
TImageCard card(const QString& guid = {})
{
    TImageCard c;
    c.GUID = guid;
    return c;
}

} // namespace

class TstCaptureRules : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void dragRules_data();
    void dragRules();
    void dropMovesAndMarks();
    void deleteListsOnlyStoredCards();
    void thumbnails_data();
    void thumbnails();
    void scratchFolderIsPrivateAndGoes();
    void folderListsOnlyPictures();
    void unreadablePictureIsRefused();
    void saveWritesOnceAndKeepsGuids();
    void deleteAllMainClearsThumbnail();
    void pooledStoredImageStays();
    void editedPictureIsRewritten();
    void nullLargeImagesAreLeftAlone();
    void twoUsersSameProperty();
    void failedSaveKeepsNothing();

private:
    QSqlDatabase& db() { return m_session->db(); }
    TImageCard newCard(TScratchFolder& scratch, QRgb colour, int w = 60, int h = 40);
    // The condition is pasted into the SQL, so values that vary go through params.
    int count(const QString& where, const QVariantList& params = {})
    {
        return sql::scalar(db(), "SELECT COUNT(*) FROM NewImages WHERE " + where, params).toInt();
    }
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    QTemporaryDir m_tmp;
    QString m_house;
};

void TstCaptureRules::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
}

void TstCaptureRules::cleanupTestCase()
{
    m_session.reset();
    m_tdb.reset();
}

void TstCaptureRules::init()
{
    sql::exec(db(), "DELETE FROM NewImages");
    sql::exec(db(), "DELETE FROM Houses");
    m_house = test::InsertRow(db(), "Houses", {{"HouseAddress", "1 Mill Lane"}});
}

TImageCard TstCaptureRules::newCard(TScratchFolder& scratch, QRgb colour, int w, int h)
{
    // The file is named after the colour: qRgb(1, 2, 3) gives src4278256131.png. Two calls with
    // one colour therefore share a source file, but each gets a scratch copy of its own from
    // Reserve.
    const QString src = m_tmp.filePath(QStringLiteral("src%1.png").arg(colour));
    imaging::WriteImageFile(picture(w, h, colour), src);
    TPreparedCard p = PrepareCardFromFile(src, scratch.Reserve());
    return p.Card;
}

void TstCaptureRules::dragRules_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("fromIndex");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("toIndex");
    QTest::addColumn<bool>("ok");
    // A target index of -1 means no particular card, as when dropping on the free space of a view.
    QTest::newRow("pool to empty main") << AvailableImagesTag << 0 << 0 << -1 << true;
    QTest::newRow("onto itself") << AvailableImagesTag << 0 << AvailableImagesTag << 0 << false;
    QTest::newRow("within the pool") << AvailableImagesTag << 0 << AvailableImagesTag << 2 << true;
    // The kinds are cast to int because the column was declared as int and test data must match
    // its column's type.
    QTest::newRow("second main") << int(ikAdditional) << 0 << 0 << -1 << false;
    // Two EPC graphs are the limit. Aiming at the card at index 0 does not replace it, so a third
    // is still refused.
    QTest::newRow("third EPC graph") << AvailableImagesTag << 1 << 6 << 0 << false;
    QTest::newRow("back to pool") << int(ikAdditional) << 0 << AvailableImagesTag << -1 << true;
    // The pool has three cards, so index 9 is past its end and must be refused.
    QTest::newRow("no such card") << AvailableImagesTag << 9 << 5 << -1 << false;
}

void TstCaptureRules::dragRules()
{
    QFETCH(int, from);
    QFETCH(int, fromIndex);
    QFETCH(int, to);
    QFETCH(int, toIndex);
    QFETCH(bool, ok);
    TCaptureCards cards;
    cards.View(AvailableImagesTag) = {card(), card(), card()};
    cards.View(ikAdditional) = {card()};
    cards.View(ikEPCGraph) = {card(), card()};
    // Only the "second main" row needs a main picture in place; with one there always, "pool to
    // empty main" would fail.
    if (from == int(ikAdditional) && to == 0)
        cards.View(ikMainImage) = {card()};
    QCOMPARE(cards.CanDrop(from, fromIndex, to, toIndex), ok);
}

void TstCaptureRules::dropMovesAndMarks()
{
    TCaptureCards cards;
    for (const char* g : {"a", "b", "c"})
        cards.View(ikFloorPlan).append(card(g));
    // Moving index 0 to index 2 turns a, b, c into b, c, a.
    cards.Drop(ikFloorPlan, 0, ikFloorPlan, 2);
    QCOMPARE(cards.View(ikFloorPlan)[2].GUID, QString("a"));
    QCOMPARE(cards.View(ikFloorPlan)[0].GUID, QString("b"));
    QVERIFY(cards.Changed(ikFloorPlan));
    // Index 1 is now c, so b and a remain and the caption counts two.
    cards.Drop(ikFloorPlan, 1, ikOther, -1);
    QCOMPARE(cards.View(ikOther).size(), 1);
    QCOMPARE(cards.GroupCaption(ikFloorPlan), QString("Floor Plans [2]"));
    QCOMPARE(cards.GroupCaption(ikAerialPhoto), QString("Aerial Photo's [0]"));
    QVERIFY(cards.Changed(ikOther));
    // The pool took no part in either move, so it must stay unmarked.
    QVERIFY(!cards.Changed(AvailableImagesTag));
}

void TstCaptureRules::deleteListsOnlyStoredCards()
{
    TCaptureCards cards;
    cards.View(ikOther) = {card(), card("{G1}"), card("{G2}")};
    // The first card has no GUID, so there is no row to remove and nothing is listed, yet the kind
    // is still marked as changed.
    cards.Delete(ikOther, 0);
    QVERIFY(cards.DeletedImageList().isEmpty());
    QVERIFY(cards.Changed(ikOther));
    cards.DeleteAll(ikOther);
    // Both remaining cards have a GUID, so both are listed for the next save.
    QCOMPARE(cards.DeletedImageList().size(), 2);
    QVERIFY(cards.View(ikOther).isEmpty());
}

void TstCaptureRules::thumbnails_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("thumb");
    // The longer side becomes 245 and the other follows in proportion: 3000 * 245 / 4000 is
    // 183.75, rounded to 184.
    QTest::newRow("landscape") << QSize(4000, 3000) << QSize(245, 184);
    QTest::newRow("portrait") << QSize(300, 600) << QSize(123, 245);
    QTest::newRow("square") << QSize(500, 500) << QSize(245, 245);
    // A picture below the target size is scaled up too; 50 * 2.45 is 122.5, rounded to 123.
    QTest::newRow("small is enlarged") << QSize(100, 50) << QSize(245, 123);
}

void TstCaptureRules::thumbnails()
{
    QFETCH(QSize, source);
    QFETCH(QSize, thumb);
    QCOMPARE(MakeThumbnail(picture(source.width(), source.height(), qRgb(10, 20, 30))).size(), thumb);
}

void TstCaptureRules::scratchFolderIsPrivateAndGoes()
{
    QString path;
    {
        // The inner block ends the scratch folder's life, so that its removal can be checked from
        // outside.
        TScratchFolder scratch(m_tmp.path());
        path = scratch.Path();
        QCOMPARE(QFileInfo(path).fileName().size(), 32);
        // Masking picks out the rights of other accounts; none of these may be set on the folder.
        QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), QFile::Permissions());
        // Each call hands out the next number, so two cards can never be given the same file name
        // within a folder.
        const QString a = scratch.Reserve(), b = scratch.Reserve();
        QCOMPARE(QFileInfo(a).fileName(), QString("Image0001.jpg"));
        QCOMPARE(QFileInfo(b).fileName(), QString("Image0002.jpg"));
        // The same source twice gives two cards with two scratch copies.
        const TImageCard one = newCard(scratch, qRgb(1, 2, 3)), two = newCard(scratch, qRgb(1, 2, 3));
        QVERIFY(one.FName != two.FName);
        QVERIFY(QFileInfo::exists(one.FName) && QFileInfo::exists(two.FName));
    }
    QVERIFY(!QFileInfo::exists(path));
}

void TstCaptureRules::folderListsOnlyPictures()
{
    QTemporaryDir dir;
    imaging::WriteImageFile(picture(10, 10, qRgb(1, 1, 1)), dir.filePath("a.jpg"));
    // The upper-case extension checks that letter case does not matter.
    imaging::WriteImageFile(picture(10, 10, qRgb(1, 1, 1)), dir.filePath("b.PNG"));
    // The temporary QFile closes at the end of the statement and leaves an empty file behind.
    QFile(dir.filePath("clip.mp4")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("notes.txt")).open(QIODevice::WriteOnly);
    // A folder whose name ends like a picture must not be listed.
    QDir(dir.path()).mkdir("sub.jpg");
    QStringList files = PictureFilesOfFolder(dir.path());
    // Sorting makes the comparison independent of the order in which the files are listed.
    files.sort();
    QCOMPARE(files, QStringList({dir.filePath("a.jpg"), dir.filePath("b.PNG")}));
    QTemporaryDir none;
    QFile(none.filePath("notes.txt")).open(QIODevice::WriteOnly);
    QVERIFY(PictureFilesOfFolder(none.path()).isEmpty());
}

void TstCaptureRules::unreadablePictureIsRefused()
{
    TScratchFolder scratch(m_tmp.path());
    QFile bad(m_tmp.filePath("bad.jpg"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    // The extension says picture but the content does not decode, so the error text must be set.
    // Data passed in memory is checked in the same way.
    QVERIFY(!PrepareCardFromFile(bad.fileName(), scratch.Reserve()).Error.isEmpty());
    QVERIFY(!PrepareCardFromData(QByteArray("junk"), scratch.Reserve()).Error.isEmpty());
}

void TstCaptureRules::saveWritesOnceAndKeepsGuids()
{
    TScratchFolder scratch(m_tmp.path());
    TCaptureCards cards;
    cards.View(ikMainImage) = {newCard(scratch, qRgb(200, 0, 0))};
    cards.View(ikAdditional) = {newCard(scratch, qRgb(0, 200, 0)), newCard(scratch, qRgb(0, 0, 200))};
    cards.View(ikAdditional)[1].Caption = QStringLiteral("Garden");
    // The views were filled directly, which sets no mark, so both kinds are marked by hand.
    cards.SetChanged(ikMainImage);
    cards.SetChanged(ikAdditional);
    QCOMPARE(cards.ImagesToSaveCount(), 3);
    int passed = 0;
    // The result is the number of rows written, while the callback runs once for each card passed.
    QCOMPARE(SaveCapturedImages(db(), m_house, cards, [&passed] { ++passed; }), 3);
    QCOMPARE(passed, 3);
    QVERIFY(!cards.AnyChanged());
    QVERIFY(!cards.View(ikAdditional)[0].GUID.isEmpty());
    QCOMPARE(count("HouseGUID=?", {m_house}), 3);
    // Order counts from 1 within a kind, so the card at index 1 is stored with order 2.
    QCOMPARE(count("ImageType=1 AND \"Order\"=2 AND Caption='Garden'"), 1);
    const QByteArray thumb = sql::scalar(db(), "SELECT Thumbnail FROM Houses WHERE \"GUID\"=?", {m_house}).toByteArray();
    // The house's thumbnail is the very data kept in the main card's Image.
    QCOMPARE(thumb, cards.View(ikMainImage)[0].Image);
    // A second save of the same cards finds the rows by their GUIDs.
    cards.SetChanged(ikAdditional);
    passed = 0;
    // The cards now have GUIDs and nothing about them has changed, so no row is written.
    QCOMPARE(SaveCapturedImages(db(), m_house, cards, [&passed] { ++passed; }), 0);
    QCOMPARE(passed, 2); // each card of the changed kind is passed, written or not
    // Reordering rewrites the moved rows only.
    cards.Drop(ikAdditional, 1, ikAdditional, 0);
    // Swapping the two additional cards changes the order of both, so both rows are written; the
    // main picture is not touched.
    QCOMPARE(SaveCapturedImages(db(), m_house, cards), 2);
    QCOMPARE(count("ImageType=1 AND \"Order\"=1 AND Caption='Garden'"), 1);
    QCOMPARE(count("HouseGUID=?", {m_house}), 3);

    // Reading back gives the same cards.
    TScratchFolder other(m_tmp.path());
    TCaptureCards again;
    // The second scratch folder receives the pictures read back, so the check does not rest on
    // files left by the first.
    LoadStoredImages(db(), m_house, again, other);
    QCOMPARE(again.View(ikAdditional).size(), 2);
    QCOMPARE(again.View(ikAdditional)[0].Caption.value_or(QString()), QString("Garden"));
    // A caption that was never given comes back as absent, not as an empty string.
    QVERIFY(!again.View(ikMainImage)[0].Caption.has_value());
    // FName leads to the full picture, so its size is the 60 by 40 of newCard and not that of the
    // thumbnail.
    QCOMPARE(imaging::ReadImageFile(again.View(ikMainImage)[0].FName).image.size(), QSize(60, 40));
}

void TstCaptureRules::deleteAllMainClearsThumbnail()
{
    TScratchFolder scratch(m_tmp.path());
    TCaptureCards cards;
    cards.View(ikMainImage) = {newCard(scratch, qRgb(200, 0, 0))};
    cards.SetChanged(ikMainImage);
    SaveCapturedImages(db(), m_house, cards);
    // DeleteAll lists the stored card and marks the kind, so the save below removes the row
    // without a call to SetChanged.
    cards.DeleteAll(ikMainImage);
    SaveCapturedImages(db(), m_house, cards);
    QCOMPARE(count("HouseGUID=?", {m_house}), 0);
    // With no main picture left, the house's thumbnail must go back to null instead of showing a
    // deleted image.
    QVERIFY(sql::scalar(db(), "SELECT Thumbnail FROM Houses WHERE \"GUID\"=?", {m_house}).isNull());
}

void TstCaptureRules::pooledStoredImageStays()
{
    TScratchFolder scratch(m_tmp.path());
    TCaptureCards cards;
    cards.View(ikFloorPlan) = {newCard(scratch, qRgb(9, 9, 9))};
    cards.SetChanged(ikFloorPlan);
    SaveCapturedImages(db(), m_house, cards);
    // Moving a stored card to the pool is not a deletion: the pool is never written and the card
    // is not listed as deleted, so its row keeps type 2.
    cards.Drop(ikFloorPlan, 0, AvailableImagesTag, -1);
    SaveCapturedImages(db(), m_house, cards);
    QCOMPARE(count("ImageType=2"), 1);
}

void TstCaptureRules::editedPictureIsRewritten()
{
    TScratchFolder scratch(m_tmp.path());
    TCaptureCards cards;
    cards.View(ikStreetMap) = {newCard(scratch, qRgb(9, 9, 9))};
    cards.SetChanged(ikStreetMap);
    SaveCapturedImages(db(), m_house, cards);
    // RewriteCard replaces the picture behind the card, which keeps its GUID and its place.
    QVERIFY(RewriteCard(cards.View(ikStreetMap)[0], picture(90, 30, qRgb(250, 250, 0))));
    cards.SetChanged(ikStreetMap);
    // The one row is written again because its picture changed, although the order and caption did
    // not.
    QCOMPARE(SaveCapturedImages(db(), m_house, cards), 1);
    const QImage stored = imaging::ReadImageData(
        sql::scalar(db(), "SELECT LargeImage FROM NewImages WHERE ImageType=4").toByteArray()).image;
    // The stored picture has grown from 60 by 40 to the new 90 by 30, so the full image was
    // replaced too.
    QCOMPARE(stored.size(), QSize(90, 30));
}

void TstCaptureRules::nullLargeImagesAreLeftAlone()
{
    // LargeImage is left out, so the row has a type and an order but no picture.
    test::InsertRow(db(), "NewImages", {{"HouseGUID", m_house}, {"ImageType", 5}, {"Order", 1}});
    TScratchFolder scratch(m_tmp.path());
    TCaptureCards cards;
    LoadStoredImages(db(), m_house, cards, scratch);
    // A row without a picture gives no card.
    QVERIFY(cards.View(ikOther).isEmpty());
    cards.View(ikOther) = {newCard(scratch, qRgb(1, 1, 1))};
    cards.SetChanged(ikOther);
    SaveCapturedImages(db(), m_house, cards);
    // Saving the same kind adds the new row and leaves the empty one, which shows that a save does
    // not clear rows it has no card for.
    QCOMPARE(count("ImageType=5"), 2);
    QCOMPARE(count("ImageType=5 AND LargeImage IS NULL"), 1);
}

void TstCaptureRules::twoUsersSameProperty()
{
    TScratchFolder first(m_tmp.path());
    TCaptureCards stored;
    stored.View(ikAdditional) = {newCard(first, qRgb(1, 1, 1))};
    stored.SetChanged(ikAdditional);
    SaveCapturedImages(db(), m_house, stored);

    // Two users open the same property, each on a connection of their own.
    TDBWithSession one, two;
    TScratchFolder s1(m_tmp.path()), s2(m_tmp.path());
    TCaptureCards a, b;
    // Both users load the one stored picture, so each set of cards holds it under the same GUID.
    LoadStoredImages(one.db(), m_house, a, s1);
    LoadStoredImages(two.db(), m_house, b, s2);
    a.View(ikAdditional).append(newCard(s1, qRgb(2, 2, 2)));
    a.SetChanged(ikAdditional);
    b.View(ikAdditional).append(newCard(s2, qRgb(3, 3, 3)));
    b.View(ikAdditional)[0].Caption = QStringLiteral("Kitchen");
    b.SetChanged(ikAdditional);
    SaveCapturedImages(one.db(), m_house, a);
    // The second save knows nothing of the picture the first user added, and must leave that row
    // in place.
    SaveCapturedImages(two.db(), m_house, b);
    // Both new pictures are kept, the shared one once.
    QCOMPARE(count("HouseGUID=? AND ImageType=1", {m_house}), 3);
    QCOMPARE(count("Caption='Kitchen'"), 1);
    // Saving again writes nothing twice.
    a.SetChanged(ikAdditional);
    b.SetChanged(ikAdditional);
    SaveCapturedImages(one.db(), m_house, a);
    SaveCapturedImages(two.db(), m_house, b);
    QCOMPARE(count("HouseGUID=? AND ImageType=1", {m_house}), 3);
    // Three different GUIDs for three rows confirm that each save gave its new card an id of its
    // own.
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(DISTINCT \"GUID\") FROM NewImages").toInt(), 3);
}

void TstCaptureRules::failedSaveKeepsNothing()
{
    TScratchFolder scratch(m_tmp.path());
    TCaptureCards cards;
    cards.View(ikAdditional) = {newCard(scratch, qRgb(1, 1, 1)), newCard(scratch, qRgb(2, 2, 2))};
    cards.View(ikAdditional)[1].FName = m_tmp.filePath("gone.jpg"); // missing: skipped
    cards.View(ikFloorPlan) = {newCard(scratch, qRgb(3, 3, 3))};
    // A scratch file that cannot be read by the time of the save (a folder in its place).
    QFile::remove(cards.View(ikFloorPlan)[0].FName);
    // A folder exists under the name but cannot be read as a file, so this card causes an error,
    // while the missing file above is merely skipped.
    QVERIFY(QDir().mkdir(cards.View(ikFloorPlan)[0].FName));
    cards.SetChanged(ikAdditional);
    cards.SetChanged(ikFloorPlan);
    // The save has to report the failure by throwing DbError.
    QVERIFY_THROWS_EXCEPTION(DbError, SaveCapturedImages(db(), m_house, cards));
    // The house has no rows at all, not even for the good additional card, so the save is all or
    // nothing.
    QCOMPARE(count("HouseGUID=?", {m_house}), 0);
    // The card must not keep a GUID for a row that does not exist, and the marks must remain, so
    // that a later save still treats it as new.
    QVERIFY(cards.View(ikAdditional)[0].GUID.isEmpty());
    QVERIFY(cards.AnyChanged());
}

QTEST_MAIN(TstCaptureRules)
#include "tst_capturerules.moc"
