#include "CaptureFrm.h"
#include "Clock.h"
#include "DataModule.h"
#include "DialogRunner.h"
#include "FileChooser.h"
#include "HWMisc.h"
#include "ImageFile.h"
#include "ShellFixture.h"
#include "Shots.h"
#include "Sql.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGroupBox>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;

namespace {

QImage picture(int w, int h, QRgb colour)
{
    // A new QImage has undefined pixels until it is filled.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

} // namespace

class TstCaptureForm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void filesLoadOffTheUiThreadAndFailuresAreCounted();
    void folderReplacesThePool();
    void dragSortsAndSaveStores();
    void deleteAndCloseQuestions();
    void saveAsNeedsAnExistingFolder();
    void screenshot();

private:
    QSqlDatabase& db() { return m_session->db(); }
    std::unique_ptr<TCaptureForm> open();
    bool waitLoaded(TCaptureForm& form, const std::function<void()>& start, int* failures = nullptr);
    QString file(const QString& name, QRgb colour, int w = 80, int h = 60);
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<THWDataModule> m_dm;
    std::unique_ptr<FixedClock> m_clock;
    // One folder serves all tests of the class, so a file name used twice is overwritten.
    QTemporaryDir m_tmp;
    QString m_house;
};

void TstCaptureForm::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    test::WriteConnectionSettings(*m_tdb);
}

void TstCaptureForm::cleanupTestCase()
{
    m_session.reset();
    m_tdb.reset();
}

void TstCaptureForm::init()
{
    sql::exec(db(), "DELETE FROM NewImages");
    sql::exec(db(), "DELETE FROM Houses");
    test::ResetSettingsTables(db());
    // The forms opened by open() belong to this house, and its id is what the SQL checks look for.
    m_house = test::InsertRow(db(), "Houses", {{"HouseAddress", "1 Mill Lane"}});
    m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 6, 15), QTime(11, 0)));
    m_dm = std::make_unique<THWDataModule>();
    m_dm->DataModuleCreate({"HLM", "--data", m_tdb->folder()});
    QVERIFY(m_dm->DatabaseOpen());
    m_dm->LoadAdminSettings();
}

void TstCaptureForm::cleanup()
{
    // The data module was created after the clock, so it is released first.
    m_dm.reset();
    m_clock.reset();
}

QString TstCaptureForm::file(const QString& name, QRgb colour, int w, int h)
{
    const QString path = m_tmp.filePath(name);
    imaging::WriteImageFile(picture(w, h, colour), path);
    return path;
}

std::unique_ptr<TCaptureForm> TstCaptureForm::open()
{
    auto form = std::make_unique<TCaptureForm>(nullptr, nullptr, m_house, QStringLiteral("1 mill lane"), *m_dm);
    // The unique_ptr owns the form. With delete on close left on, Qt would delete it as well once
    // a test closes it.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    return form;
}

bool TstCaptureForm::waitLoaded(TCaptureForm& form, const std::function<void()>& start, int* failures)
{
    // The spy must be listening before start runs, or a signal sent during start would be missed.
    QSignalSpy spy(&form, &TCaptureForm::ImagesLoaded);
    start();
    // QSignalSpy::wait waits for a further signal, so it is skipped when one has already come.
    // Without any signal in 20 seconds the result is false and failures keeps its old value.
    if (spy.isEmpty() && !spy.wait(20000))
        return false;
    // The signal's first argument is the number of files that could not be loaded.
    if (failures)
        *failures = spy.first().first().toInt();
    return true;
}

void TstCaptureForm::filesLoadOffTheUiThreadAndFailuresAreCounted()
{
    auto form = open();
    // The content is not an image, so this file is the one failure the test expects.
    QFile bad(m_tmp.filePath("report.pdf.exe"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("MZ not a picture");
    bad.close();
    const QString a = file("a.jpg", qRgb(200, 0, 0)), b = file("b.png", qRgb(0, 200, 0), 100, 50);
    ScriptedFileChooser chooser;
    // Several chosen files come as one answer, split by line breaks: four paths here, with a.jpg
    // named twice.
    chooser.answers = {a + "\n" + bad.fileName() + "\n" + b + "\n" + a};
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    // Starting at -1 tells a count that was never delivered from a real 0.
    int failures = -1;
    QVERIFY(waitLoaded(*form, [&] { form->aCaptureLoad->trigger(); }, &failures));
    QCOMPARE(failures, 1);
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen()[0].text.contains("There was a problem loading one or more images (1)"));
    const QList<TImageCard>& pool = form->Cards().View(AvailableImagesTag);
    // Four paths less one failure leave three cards.
    QCOMPARE(pool.size(), 3);
    // In the dialog's order; the same file twice gives two scratch copies.
    QVERIFY(pool[0].FName != pool[2].FName);
    // Image holds the thumbnail, not the full picture: 100 by 50 is scaled to 245 on the long
    // side, and 122.5 rounds to 123.
    QCOMPARE(imaging::ReadImageData(pool[1].Image).image.size(), QSize(245, 123));
    for (const TImageCard& c : pool)
        QVERIFY(c.FName.startsWith(form->TempFolderName()));
    // Nothing of the refused file reached the scratch folder, nor ran.
    QCOMPARE(QDir(form->TempFolderName()).entryList(QDir::Files).size(), 3);
    QCOMPARE(form->findChild<QGroupBox*>("Box99")->title(), QString("Available Images [3]"));
    QVERIFY(!form->aSave->isEnabled()); // the pool is never written
    // The path is kept in a local because the form is gone when the folder is checked; destroying
    // the form must remove it.
    const QString scratch = form->TempFolderName();
    form.reset();
    QVERIFY(!QFileInfo::exists(scratch));
}

void TstCaptureForm::folderReplacesThePool()
{
    QTemporaryDir folder;
    imaging::WriteImageFile(picture(30, 30, qRgb(1, 2, 3)), folder.filePath("one.jpg"));
    imaging::WriteImageFile(picture(30, 30, qRgb(1, 2, 3)), folder.filePath("two.jpg"));
    auto form = open();
    // The pool has one card before the folder is chosen, so a count of 2 afterwards, not 3, proves
    // that it was replaced.
    QVERIFY(waitLoaded(*form, [&] { form->LoadFiles({file("x.jpg", qRgb(5, 5, 5))}); }));
    QVERIFY(!form->aPredefinedFolder->isEnabled());
    ScriptedFileChooser chooser;
    chooser.answers = {folder.path()};
    QVERIFY(waitLoaded(*form, [&] { form->aFolder->trigger(); }));
    QCOMPARE(form->Cards().View(AvailableImagesTag).size(), 2);
    // A folder without pictures empties the pool without a warning.
    QTemporaryDir empty;
    // The runner is given no answer; it is there to show that no dialog was opened.
    ScriptedDialogRunner runner;
    // ImagesLoaded has to arrive even when there is nothing to load, or waitLoaded would time out.
    QVERIFY(waitLoaded(*form, [&] { form->LoadFolder(empty.path()); }));
    QCOMPARE(form->Cards().View(AvailableImagesTag).size(), 0);
    QCOMPARE(runner.seen().size(), 0);
}

void TstCaptureForm::dragSortsAndSaveStores()
{
    auto form = open();
    QVERIFY(waitLoaded(*form, [&] {
        form->LoadFiles({file("m.jpg", qRgb(250, 0, 0)), file("p.jpg", qRgb(0, 0, 250)), file("q.jpg", qRgb(0, 250, 0))});
    }));
    TCardView* pool = form->View(AvailableImagesTag);
    // Each successful drop takes the card out of the pool, so index 0 is the next one: m.jpg goes
    // to the main picture, then p.jpg to the floor plans.
    emit pool->CardDropped(AvailableImagesTag, 0, ikMainImage, -1);
    // A second main picture is refused.
    QVERIFY(!form->Cards().CanDrop(AvailableImagesTag, 0, ikMainImage, -1));
    // The form has to apply the same rule as CanDrop when the signal comes anyway, leaving one
    // main picture.
    emit pool->CardDropped(AvailableImagesTag, 0, ikMainImage, -1);
    QCOMPARE(form->Cards().View(ikMainImage).size(), 1);
    emit pool->CardDropped(AvailableImagesTag, 0, ikFloorPlan, -1);
    QCOMPARE(form->findChild<QGroupBox*>("Box2")->title(), QString("Floor Plans [1]"));
    // The caption is typed into the card.
    QListWidgetItem* item = form->View(ikFloorPlan)->item(0);
    // Changing the item's text stands in for typing, and the form must carry it over to the card.
    item->setText("Ground floor");
    QCOMPARE(form->Cards().View(ikFloorPlan)[0].Caption.value_or(QString()), QString("Ground floor"));
    QVERIFY(form->aSave->isEnabled());
    form->aSave->trigger();
    QVERIFY(!form->aSave->isEnabled());
    // Two of the three cards were sorted into kinds; q.jpg is still in the pool and is not stored.
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM NewImages WHERE HouseGUID=?", {m_house}).toInt(), 2);
    QCOMPARE(sql::scalar(db(), "SELECT Caption FROM NewImages WHERE ImageType=2").toString(), QString("Ground floor"));
    // Saving a main picture also fills the house's own thumbnail.
    QVERIFY(!sql::scalar(db(), "SELECT Thumbnail FROM Houses WHERE \"GUID\"=?", {m_house}).toByteArray().isEmpty());
    // Opened again: the stored cards come back in their kinds.
    auto again = open();
    QCOMPARE(again->Cards().View(ikMainImage).size(), 1);
    QCOMPARE(again->Cards().View(ikFloorPlan).size(), 1);
    // The new form reads only stored images, so the leftover q.jpg does not come back.
    QCOMPARE(again->Cards().View(AvailableImagesTag).size(), 0);
}

void TstCaptureForm::deleteAndCloseQuestions()
{
    {
        // This first form stores one picture, so that the second one opens with a card that has a
        // row to delete.
        auto form = open();
        QVERIFY(waitLoaded(*form, [&] { form->LoadFiles({file("d.jpg", qRgb(9, 9, 9))}); }));
        emit form->View(AvailableImagesTag)->CardDropped(AvailableImagesTag, 0, ikOther, -1);
        form->aSave->trigger();
    }
    auto form = open();
    form->show();
    TCardView* other = form->View(ikOther);
    other->setCurrentRow(0);
    // The delete action works on the current view, so the view and its row are chosen before it is
    // triggered.
    form->SetCurrentGrid(other);
    QVERIFY(form->aDelete->isEnabled());
    form->aDelete->trigger();
    // Deleting only notes the stored card here; its row goes when the form saves.
    QCOMPARE(form->Cards().DeletedImageList().size(), 1);
    {
        ScriptedDialogRunner runner;
        runner.click("Cancel");
        // "Cancel" keeps the form open with the deletion pending, so the next close has to ask
        // again.
        QVERIFY(!form->close());
        QVERIFY(runner.seen()[0].text.contains("Changes have been made to assigned images."));
    }
    {
        ScriptedDialogRunner runner;
        runner.click("Save");
        QVERIFY(form->close());
    }
    // The only row belonged to the deleted card, so saving on close leaves the table empty.
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM NewImages").toInt(), 0);
}

void TstCaptureForm::saveAsNeedsAnExistingFolder()
{
    auto form = open();
    QVERIFY(waitLoaded(*form, [&] { form->LoadFiles({file("s.jpg", qRgb(9, 9, 9))}); }));
    form->SetCurrentGrid(form->View(AvailableImagesTag));
    ScriptedFileChooser chooser;
    QTemporaryDir out;
    // The answers are used in order: first a path in a folder that does not exist, then a name
    // without an extension.
    chooser.answers = {out.filePath("nowhere/x.jpg"), out.filePath("copy")};
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    form->aSaveAs->trigger();
    QVERIFY(runner.seen()[0].text.contains("The folder specified does not exist!"));
    form->aSaveAs->trigger();
    // The extension .jpg is added to the bare name "copy".
    QVERIFY(QFileInfo::exists(out.filePath("copy.jpg")));
    form->aCopyToClipboard->trigger();
    // The clipboard gets the full picture at the 80 by 60 that file() uses by default, not the
    // enlarged thumbnail.
    QCOMPARE(QApplication::clipboard()->image().size(), QSize(80, 60));
}

void TstCaptureForm::screenshot()
{
    auto form = open();
    QVERIFY(waitLoaded(*form, [&] {
        form->LoadFiles({file("k1.jpg", qRgb(220, 60, 60), 400, 300), file("k2.jpg", qRgb(60, 160, 60), 300, 400),
                         file("k3.jpg", qRgb(60, 60, 220), 400, 300), file("k4.jpg", qRgb(200, 200, 60), 400, 300),
                         file("k5.jpg", qRgb(120, 60, 160), 400, 300), file("k6.jpg", qRgb(30, 30, 30), 400, 300)});
    }));
    TCardView* pool = form->View(AvailableImagesTag);
    // The four drops take k1 to k4 in turn, so k5 and k6 stay in the pool and item 1 of the
    // additional images is k4.
    emit pool->CardDropped(AvailableImagesTag, 0, ikMainImage, -1);
    emit pool->CardDropped(AvailableImagesTag, 0, ikFloorPlan, -1);
    emit pool->CardDropped(AvailableImagesTag, 0, ikAdditional, -1);
    emit pool->CardDropped(AvailableImagesTag, 0, ikAdditional, -1);
    form->View(ikAdditional)->item(1)->setText("Kitchen");
    form->resize(1200, 800);
    form->show();
    // A widget counts as visible only if its parents are shown too, so a view on a hidden page
    // would fail here.
    QVERIFY(form->View(ikAdditional)->isVisible());
    QCOMPARE(form->View(ikAdditional)->item(1)->text(), QStringLiteral("Kitchen"));
    QVERIFY(test::SaveShot(*form, QStringLiteral("image_manager")));
    // Nothing is saved in this test, so the marks left by the drops are cleared before the form
    // goes.
    form->Cards().ClearChanged();
}

QTEST_MAIN(TstCaptureForm)
#include "tst_captureform.moc"
