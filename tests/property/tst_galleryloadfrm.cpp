/*
 * Tests saving, listing, loading and deleting named galleries of pictures, first through free
 * functions such as SaveGallery and DeleteGallery, then through TGalleryLoadForm with scripted
 * answers to its dialogs. initTestCase opens the database and writes three picture files once;
 * init empties both tables before each test, so counts start from zero. The tests share m_pool,
 * whose files are what the form can save, and none of them changes it after initTestCase.
 */
#include "platform/widgets/DialogRunner.h"
#include "property/media/GalleryLoadFrm.h"
#include "property/media/GalleryRules.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "platform/imaging/ImageFile.h"
#include "ShellFixture.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;

namespace {

// Gives the form a plain list of files through the TGalleryPool interface; a Pool left empty
// stands for having nothing to save.
class Pool : public TGalleryPool {
public:
    QStringList files;
    QStringList AvailableImageFiles() const override { return files; }
};

QImage picture(int w, int h, QRgb colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// Answers the input query with a name.
ScriptedDialogRunner::Step typeName(const QString& name)
{
    // The step runs later, when the dialog opens, so name is captured by value; a reference would
    // outlive the caller's string.
    return [name](QDialog& dlg) {
        auto* editor = dlg.findChild<QPlainTextEdit*>("Editor");
        // QVERIFY returns from this lambda only, not from the test that triggered the dialog.
        QVERIFY(editor);
        editor->setPlainText(name);
        for (QPushButton* b : dlg.findChildren<QPushButton*>())
            if (b->objectName() == "btnOk")
                b->click();
    };
}

} // namespace

class TstGalleryLoadFrm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void saveListDeleteRules();
    void saveIsAllOrNothing();
    void saveAsFromTheWindow();
    void duplicateNamesAreRefused();
    void deleteAsksFirst();
    void loadReadsThePictures();
    void renamedNameIsPostedOnClose();

private:
    QSqlDatabase& db() { return m_session->db(); }
    int count(const QString& table);
    // Declared before m_session because members are destroyed in reverse order: the session goes
    // first, then the database object.
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    // Removes its directory, picture files included, when the test object is destroyed.
    QTemporaryDir m_dir;
    Pool m_pool;
};

void TstGalleryLoadFrm::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    for (int i = 0; i < 3; ++i) {
        const QString file = m_dir.filePath(QStringLiteral("card%1.jpg").arg(i));
        // Widths 40, 41 and 42 tell the pictures apart; JPEG compression may shift colours but
        // keeps dimensions.
        QVERIFY(imaging::WriteImageFile(picture(40 + i, 30, qRgb(200, 50 * i, 20)), file));
        m_pool.files << file;
    }
}

void TstGalleryLoadFrm::init()
{
    sql::exec(db(), "DELETE FROM GalleryI");
    sql::exec(db(), "DELETE FROM Gallery");
}

int TstGalleryLoadFrm::count(const QString& table)
{
    // A table name cannot be a bound parameter, so it is joined into the text; callers here pass
    // literals.
    return sql::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

void TstGalleryLoadFrm::saveListDeleteRules()
{
    QStringList files = m_pool.files;
    files.insert(1, m_dir.filePath("gone.jpg")); // a card whose scratch file is missing
    files << QString();
    const int ref = SaveGallery(db(), "Logos", files);
    QCOMPARE(count("Gallery"), 1);
    const QList<QByteArray> images = GalleryImages(db(), ref);
    // Five entries went in: three pictures, one missing path and one empty string. The last two
    // add no image and do not stop the save.
    QCOMPARE(images.size(), 3);
    QCOMPARE(imaging::ReadImageData(images[0]).image.size(), QSize(40, 30));
    // Names differing only in case are different galleries.
    QVERIFY(GalleryNameExists(db(), "Logos"));
    QVERIFY(!GalleryNameExists(db(), "LOGOS"));
    const int other = SaveGallery(db(), "LOGOS", {});
    QVERIFY(GalleryImages(db(), other).isEmpty()); // an empty gallery loads nothing
    // Long names are kept to the column.
    SaveGallery(db(), QString(40, QLatin1Char('x')), {});
    // Forty characters were saved, and the name is found under the first thirty.
    QVERIFY(GalleryNameExists(db(), QString(30, QLatin1Char('x'))));
    DeleteGallery(db(), ref);
    // Three galleries were saved and one deleted, which leaves two. Only Logos had pictures, so
    // GalleryI ends empty.
    QCOMPARE(count("Gallery"), 2);
    QCOMPARE(count("GalleryI"), 0);
}

void TstGalleryLoadFrm::saveIsAllOrNothing()
{
    // The second picture's insert fails: the gallery row and the first picture go too.
    const bool sqlite = test::requestedEngine() == Engine::SQLite;
    if (sqlite) {
        // The first insert counts 0 rows and passes; the second counts 1 and aborts.
        sql::exec(db(), "CREATE TEMP TRIGGER gallery_refuse BEFORE INSERT ON GalleryI "
                        "WHEN (SELECT COUNT(*) FROM GalleryI) >= 1 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    } else {
        // PostgreSQL triggers call a function, so the same rule takes two statements here.
        sql::exec(db(), "CREATE FUNCTION gallery_refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                        "IF (SELECT COUNT(*) FROM GalleryI) >= 1 THEN RAISE EXCEPTION 'refused'; END IF; "
                        "RETURN NEW; END $$");
        sql::exec(db(), "CREATE TRIGGER gallery_refuse BEFORE INSERT ON GalleryI "
                        "FOR EACH ROW EXECUTE FUNCTION gallery_refuse()");
    }
    bool failed = false;
    try {
        SaveGallery(db(), "Half", m_pool.files);
    } catch (const DbError&) {
        failed = true;
    }
    // The trigger is dropped before any check, because a failing QVERIFY returns at once and would
    // leave it in place for later tests.
    if (sqlite) {
        sql::exec(db(), "DROP TRIGGER gallery_refuse");
    } else {
        // The trigger goes first: PostgreSQL refuses to drop a function that a trigger still
        // depends on.
        sql::exec(db(), "DROP TRIGGER gallery_refuse ON GalleryI");
        sql::exec(db(), "DROP FUNCTION gallery_refuse()");
    }
    QVERIFY(failed);
    QCOMPARE(count("Gallery"), 0);
    QCOMPARE(count("GalleryI"), 0);
}

void TstGalleryLoadFrm::saveAsFromTheWindow()
{
    Pool empty;
    TGalleryLoadForm frm(nullptr);
    // The form gets a pointer only, so the pool is declared before the form and outlives it.
    frm.CaptureForm = &empty;
    frm.show();
    QCOMPARE(frm.windowTitle(), QStringLiteral("Gallery"));
    frm.updateActions();
    QVERIFY(!frm.aNew->isEnabled()); // an empty pool saves nothing
    QVERIFY(!frm.aLoad->isEnabled());
    QVERIFY(!frm.aDelete->isEnabled());
    frm.CaptureForm = &m_pool;
    frm.updateActions();
    QVERIFY(frm.aNew->isEnabled());
    ScriptedDialogRunner runner;
    // Answers are used in order: the first trigger of aNew gets a name, the second an empty one.
    runner.expect(typeName("Development"));
    runner.expect(typeName(""));
    frm.aNew->trigger();
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(count("Gallery"), 1);
    QCOMPARE(count("GalleryI"), 3);
    QVERIFY(frm.aLoad->isEnabled());
    QCOMPARE(frm.Images().size(), 3);
    frm.aNew->trigger(); // an empty name ends there
    QCOMPARE(count("Gallery"), 1);
}

void TstGalleryLoadFrm::duplicateNamesAreRefused()
{
    SaveGallery(db(), "Maps", {m_pool.files[0]});
    TGalleryLoadForm frm(nullptr);
    frm.CaptureForm = &m_pool;
    frm.show();
    ScriptedDialogRunner runner;
    // Two dialogs follow one another: the name query, then the message that the name is taken.
    runner.expect(typeName("Maps"));
    runner.click("OK");
    frm.aNew->trigger();
    QCOMPARE(runner.faults(), 0);
    QVERIFY(runner.seen().last().text.contains("Gallery already exists!"));
    QCOMPARE(count("Gallery"), 1);
    QCOMPARE(count("GalleryI"), 1);
}

void TstGalleryLoadFrm::deleteAsksFirst()
{
    SaveGallery(db(), "Alpha", m_pool.files);
    SaveGallery(db(), "Beta", {m_pool.files[0]});
    TGalleryLoadForm frm(nullptr);
    frm.CaptureForm = &m_pool;
    frm.show();
    QCOMPARE(frm.tblGallery->FieldByName("Name").AsString(), QStringLiteral("Alpha")); // sorted by name
    ScriptedDialogRunner runner;
    // The first delete is declined and must leave both galleries; the second is confirmed.
    runner.click("Don't Delete");
    runner.click("Delete");
    frm.aDelete->trigger();
    QCOMPARE(count("Gallery"), 2);
    QVERIFY(runner.seen().first().text.contains("Do you wish to permanently delete this gallery?"));
    frm.aDelete->trigger();
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(count("Gallery"), 1);
    QCOMPARE(count("GalleryI"), 1); // Alpha's three pictures went with it
    QCOMPARE(frm.tblGallery->FieldByName("Name").AsString(), QStringLiteral("Beta"));
}

void TstGalleryLoadFrm::loadReadsThePictures()
{
    SaveGallery(db(), "B", {m_pool.files[0]});
    // A is saved after B, so the focus below must come from name order, not insertion order. It
    // holds the pictures of width 41 and 42.
    SaveGallery(db(), "A", m_pool.files.mid(1));
    TGalleryLoadForm frm(nullptr);
    ScriptedDialogRunner runner;
    // The step is handed the modal dialog itself, which is frm, so the cast holds.
    runner.expect([](QDialog& d) { static_cast<TGalleryLoadForm&>(d).aLoad->trigger(); });
    QCOMPARE(RunModal(frm), int(mrOk));
    const QList<QByteArray> images = frm.Images();
    QCOMPARE(images.size(), 2); // the focused (first by name) gallery's
    // Adding the widths makes the check independent of the order of the two images.
    QCOMPARE(imaging::ReadImageData(images[0]).image.width() + imaging::ReadImageData(images[1]).image.width(), 41 + 42);
}

void TstGalleryLoadFrm::renamedNameIsPostedOnClose()
{
    SaveGallery(db(), "Old name", {});
    TGalleryLoadForm frm(nullptr);
    frm.show();
    // The edit is left unposted, so only reject can have written the new name.
    frm.tblGallery->Edit();
    frm.tblGallery->FieldByName("Name").SetAsString("New name");
    frm.reject();
    QCOMPARE(sql::scalar(db(), "SELECT Name FROM Gallery").toString(), QStringLiteral("New name"));
}

// Q_OBJECT is used in a source file, so its generated moc code has to be included below for the
// program to link.
QTEST_MAIN(TstGalleryLoadFrm)
#include "tst_galleryloadfrm.moc"
