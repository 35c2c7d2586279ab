/*
 * Tests what hangs off a property record besides its own fields: the image strip, the stored
 * documents and the marketing expenses. One database session serves the whole run, while init()
 * empties the tables involved and adds one house, whose identifier the tests pass to the panels.
 * The panels are driven through their actions, with scripted choosers and dialogs answering in
 * place of a user. Results are then checked both in the widgets and in the tables.
 */
#include "platform/widgets/DialogRunner.h"
#include "platform/system/Desktop.h"
#include "platform/widgets/FileChooser.h"
#include "property/record/HouseExpenses.h"
#include "property/record/HouseMedia.h"
#include "shell/record/RecordDocs.h"
#include "platform/db/SqlDataset.h"
#include "platform/widgets/HWMisc.h"
#include "platform/imaging/ImageFile.h"
#include "property/media/ImageStore.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/GridView.h"
#include "ShellFixture.h"
#include "platform/db/Sql.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace hlm;

class TstHouseMedia : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void counter_data();
    void counter();
    void stripShowsMainAndAdditionalOnly();
    void stripNavigation();
    void viewableNames_data();
    void viewableNames();
    void documentsAreStoredByNameOnly();
    void unsafeDocumentIsKeptButNotOpened();
    void unreadableFileIsRefused();
    void documentsShowTheirKind();
    void expenseColumnsAreCaptioned();
    void archiveOnlyViews();
    void expensesAddSaveDelete();

private:
    QSqlDatabase& db() { return m_session->db(); }
    // Adds one image row to the current house; withSmall = false leaves the thumbnail column
    // unset.
    void addImage(int kind, int order, bool withSmall = true);
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    QString m_house;
    QTemporaryDir m_tmp;
};

void TstHouseMedia::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
}

void TstHouseMedia::cleanupTestCase()
{
    // The session goes first because it works on the database that the second object holds.
    m_session.reset();
    m_tdb.reset();
}

void TstHouseMedia::init()
{
    // Runs before every data row too. Table names cannot be bound as parameters, so they are put
    // into the text, which is fine for this fixed list.
    for (const char* t : {"NewImages", "Houses", "CustomerLettersAtt", "MarketingExpenses"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    m_house = test::InsertRow(db(), "Houses", {{"HouseAddress", "1 Mill Lane"}});
}

void TstHouseMedia::addImage(int kind, int order, bool withSmall)
{
    // The colour depends on order and kind, so images differ from one another. The red part is
    // order * 40: order 3 gives 120, and orders up to 6 stay within 255.
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(qRgb(order * 40, kind * 40, 90));
    QVariantMap row{{"HouseGUID", m_house}, {"ImageType", kind}, {"Order", order},
                    {"LargeImage", imaging::EncodeJpeg(img)}};
    if (withSmall)
        row.insert("SmallImage", ThumbnailJpeg(img));
    test::InsertRow(db(), "NewImages", row);
}

void TstHouseMedia::counter_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    // No images gives an empty text, not "0 of 0". Positions otherwise count from 1.
    QTest::newRow("none") << 0 << 0 << "";
    QTest::newRow("first of three") << 1 << 3 << "1 of 3";
    QTest::newRow("last") << 3 << 3 << "3 of 3";
}

void TstHouseMedia::counter()
{
    QFETCH(int, position);
    QFETCH(int, count);
    QFETCH(QString, text);
    QCOMPARE(ImageCounterText(position, count), text);
}

void TstHouseMedia::stripShowsMainAndAdditionalOnly()
{
    addImage(ikFloorPlan, 1);
    TPropertyImageStrip strip;
    strip.DisplayImages(m_house);
    QCOMPARE(strip.Count(), 0); // a floor plan alone shows "<No images>"
    // Tests isHidden() because the strip itself is never shown: isVisible() would be false for the
    // label whatever the strip had decided.
    QVERIFY(!strip.lblNoImages->isHidden());
    QCOMPARE(strip.lblImageCount->text(), QString());
    // Added out of order and mixed with other kinds. Together with the floor plan there are six
    // images, of which three count: the main one and the two additional ones with a thumbnail.
    addImage(ikAdditional, 2);
    addImage(ikAdditional, 1);
    addImage(ikMainImage, 1);
    // An additional image without a thumbnail. It is of the right kind but is left out, which
    // brings four candidates down to three.
    addImage(ikAdditional, 3, false);
    addImage(ikEPCGraph, 1);
    // Reads the list without the widget as well, so a wrong count can be placed in either the
    // query or the display.
    const QList<TStripImage> images = ReadImageStrip(db(), m_house);
    QCOMPARE(images.size(), 3);
    strip.DisplayImages(m_house);
    QCOMPARE(strip.Count(), 3);
    QVERIFY(strip.lblNoImages->isHidden());
}

void TstHouseMedia::stripNavigation()
{
    addImage(ikMainImage, 1);
    addImage(ikAdditional, 1);
    addImage(ikAdditional, 2);
    TPropertyImageStrip strip;
    strip.DisplayImages(m_house);
    QCOMPARE(strip.lblImageCount->text(), QString("1 of 3"));
    // At the first image the two backward actions are off; at the last image the forward one is.
    QVERIFY(!strip.aImgFirst->isEnabled());
    QVERIFY(!strip.aImgPrev->isEnabled());
    QVERIFY(strip.aImgNext->isEnabled());
    strip.aImgLast->trigger();
    QCOMPARE(strip.lblImageCount->text(), QString("3 of 3"));
    QVERIFY(!strip.aImgNext->isEnabled());
    // Steps back from 3 to 2, which also shows that Position() counts from 1 like the label.
    strip.aImgPrev->trigger();
    QCOMPARE(strip.Position(), 2);
    bool opened = false;
    // The strip leaves opening the image window to its owner through this callback; the test only
    // notes that it was called.
    strip.OpenImages = [&] { opened = true; };
    strip.aImages->trigger();
    QVERIFY(opened);
}

void TstHouseMedia::viewableNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("viewable");
    // The upper-case extension shows that case is ignored.
    QTest::newRow("pdf") << "Report.PDF" << true;
    QTest::newRow("word") << "letter.docx" << true;
    QTest::newRow("picture") << "front.jpg" << true;
    QTest::newRow("desktop entry") << "x.desktop" << false;
    // The last extension decides, so the ".pdf" in the middle of the name does not help.
    QTest::newRow("program behind a pdf name") << "report.pdf.exe" << false;
    QTest::newRow("script") << "run.sh" << false;
    QTest::newRow("no extension") << "README" << false;
}

void TstHouseMedia::viewableNames()
{
    QFETCH(QString, name);
    QFETCH(bool, viewable);
    QCOMPARE(IsViewableDocumentName(name), viewable);
}

void TstHouseMedia::documentsAreStoredByNameOnly()
{
    // The folders must exist, because a path that goes down into a/b and back up is resolved
    // through them when the file is opened.
    QDir(m_tmp.path()).mkpath("a/b");
    // Resolves to x.desktop directly in the temporary folder. What is stored must be that last
    // part alone, without folders or dots.
    const QString path = m_tmp.filePath("a/b/../../x.desktop");
    QFile f(m_tmp.filePath("x.desktop"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Desktop Entry]\nExec=rm -rf ~\n");
    f.close();
    // Adding does not depend on whether the type can be viewed: a .desktop file is refused by
    // IsViewableDocumentName() and still stored here.
    const TRecordDocument doc = AddRecordDocument(db(), m_house, path);
    QCOMPARE(doc.FileName, QString("x.desktop"));
    const QList<TRecordDocument> docs = ReadRecordDocuments(db(), m_house);
    QCOMPARE(docs.size(), 1);
    QCOMPARE(docs[0].FileName, QString("x.desktop"));
    DeleteRecordDocument(db(), doc.GUID);
    QVERIFY(ReadRecordDocuments(db(), m_house).isEmpty());
}

void TstHouseMedia::unsafeDocumentIsKeptButNotOpened()
{
    QFile f(m_tmp.filePath("report.pdf.exe"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("MZ");
    f.close();
    TRecordDocsPanel panel;
    panel.LoadDocuments(m_house);
    // Nothing hands the chooser to the panel; it has to exist before the Add action is triggered
    // so that its answer is used.
    ScriptedFileChooser chooser;
    chooser.answers = {f.fileName()};
    panel.aDocsAdd->trigger();
    QCOMPARE(panel.gDocs->topLevelItemCount(), 1);
    RecordingDesktopLauncher desktop;
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    // The argument is a row in the document list, counted from 0. Opening the .exe must end in a
    // message and leave the launcher's record empty.
    panel.OpenDocument(0);
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen()[0].text.contains("is not a document type"));
    QVERIFY(desktop.opened.isEmpty());
    // A text document is written under a generated name and handed to the desktop.
    QFile t(m_tmp.filePath("notes.txt"));
    QVERIFY(t.open(QIODevice::WriteOnly));
    t.write("hello");
    t.close();
    chooser.answers = {t.fileName()};
    panel.aDocsAdd->trigger();
    // The text file was added second and so is row 1.
    panel.OpenDocument(1);
    QCOMPARE(desktop.opened.size(), 1);
    // Checks that the file handed over does not carry the stored document's name.
    QVERIFY(!desktop.opened[0].toLocalFile().endsWith("/notes.txt"));
    // The opened copy lies outside the test's concern with the panel, so the test removes it
    // itself.
    QFile::remove(desktop.opened[0].toLocalFile());
    // Delete asks first.
    panel.gDocs->setCurrentItem(panel.gDocs->topLevelItem(0));
    ScriptedDialogRunner answers;
    answers.click("Delete");
    panel.aDocsDelete->trigger();
    // Two documents were listed; confirming removes the selected one from the list, and the next
    // line checks the table as well.
    QCOMPARE(panel.gDocs->topLevelItemCount(), 1);
    QCOMPARE(ReadRecordDocuments(db(), m_house).size(), 1);
}

void TstHouseMedia::unreadableFileIsRefused()
{
    TRecordDocsPanel panel;
    panel.LoadDocuments(m_house);
    ScriptedFileChooser chooser;
    // This file is never created, so reading it fails. The panel uses its "in use" wording for
    // that case too.
    chooser.answers = {m_tmp.filePath("missing.pdf")};
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    panel.aDocsAdd->trigger();
    QVERIFY(runner.seen()[0].text.contains("Cannot open this file because it is in use!"));
    QCOMPARE(panel.gDocs->topLevelItemCount(), 0);
    // The refusal comes before anything is stored, so neither the list nor the table has a
    // half-made entry.
    QVERIFY(ReadRecordDocuments(db(), m_house).isEmpty());
}

void TstHouseMedia::documentsShowTheirKind()
{
    // Each kind of file gets its own picture; two files of one kind the same.
    TRecordDocsPanel panel;
    panel.LoadDocuments(m_house);
    ScriptedFileChooser chooser;
    // Rows follow the order of adding: 0 and 3 are both PDF files, with the extension in different
    // case, and must share a picture.
    for (const char* name : {"report.PDF", "prices.xlsx", "letter.docx", "terms.pdf"}) {
        QFile f(m_tmp.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        chooser.answers = {f.fileName()};
        panel.aDocsAdd->trigger();
    }
    QCOMPARE(panel.gDocs->topLevelItemCount(), 4);
    // QIcon has no comparison of its own, so both icons are rendered at 16 pixels and compared as
    // images.
    auto picture = [&panel](int row) { return panel.gDocs->topLevelItem(row)->icon(0).pixmap(16).toImage(); };
    // Checked first, because two missing icons would render to equal empty images and let the last
    // comparison pass.
    for (int row = 0; row < 4; ++row)
        QVERIFY(!panel.gDocs->topLevelItem(row)->icon(0).isNull());
    QVERIFY(picture(0) != picture(1));
    QVERIFY(picture(1) != picture(2));
    QCOMPARE(picture(0), picture(3));
}

void TstHouseMedia::expenseColumnsAreCaptioned()
{
    TMarketingExpensesPanel panel(db());
    panel.LoadExpenses(m_house);
    QStringList shown;
    const QAbstractItemModel* model = panel.gMarketingExpenses->View()->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        // The model also carries columns the user does not see, so those hidden in the view are
        // skipped before captions are compared.
        if (!panel.gMarketingExpenses->View()->isColumnHidden(c))
            shown << model->headerData(c, Qt::Horizontal).toString();
    }
    QCOMPARE(shown, QStringList({"Date", "Ref", "Narrative", "Amount", "Date Paid", "Amount Paid", "Bill Client"}));
}

void TstHouseMedia::archiveOnlyViews()
{
    TRecordDocsPanel panel;
    panel.LoadDocuments(m_house);
    panel.SetArchive(true);
    QVERIFY(!panel.aDocsAdd->isEnabled());
    QVERIFY(!panel.aDocsDelete->isEnabled());
}

void TstHouseMedia::expensesAddSaveDelete()
{
    TMarketingExpensesPanel panel(db());
    panel.LoadExpenses(m_house);
    QVERIFY(panel.aMEAdd->isEnabled());
    // Save is off until there is something to save; Add starts an entry and turns it on.
    QVERIFY(!panel.aMESave->isEnabled());
    panel.aMEAdd->trigger();
    QVERIFY(panel.aMESave->isEnabled());
    panel.tblMarketingExpenses().FieldByName("Narrative").SetAsString("Board");
    panel.tblMarketingExpenses().FieldByName("UserRef").SetAsString("B-1");
    panel.aMESave->trigger();
    // The test sets neither HouseGUID nor BillClient, so the query also proves that a new entry is
    // tied to the loaded house and starts as billed to the client.
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM MarketingExpenses WHERE HouseGUID=? AND Narrative='Board' "
                               "AND BillClient=?", {m_house, true}).toInt(), 1);
    {
        // The inner block ends this runner before the next one is created, so each deletion has
        // its own script. Declining must leave the row in place.
        ScriptedDialogRunner runner;
        runner.click("Don't Delete");
        panel.aMEDelete->trigger();
    }
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM MarketingExpenses").toInt(), 1);
    {
        ScriptedDialogRunner runner;
        runner.click("Delete");
        panel.aMEDelete->trigger();
        QVERIFY(runner.seen()[0].text.contains("Do you wish to delete this entry?"));
    }
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM MarketingExpenses").toInt(), 0);
    // Switching to the archive applies to a panel already loaded and turns Add off at once.
    panel.SetArchive(true);
    QVERIFY(!panel.aMEAdd->isEnabled());
}

QTEST_MAIN(TstHouseMedia)
#include "tst_housemedia.moc"
