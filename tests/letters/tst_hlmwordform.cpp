/*
 * Exercises the Word template window in both its modes. Given a house it merges the template and
 * stores the result as a PDF; without one it opens the template for design, with a field toolbar
 * beside it, and saves a .docx. openForm waits for the sign of readiness that fits the mode, and
 * the tests guard its result because the window deletes itself when done. Writer is replaced by a
 * recorder for the whole run while conversions use the installed suite, and an outside edit is
 * imitated by changing the working copy on disk.
 */
#include "letters/HLMWordFrm.h"
#include "letters/HLMWordFrm2.h"
#include "letters/HLMWordRules.h"
#include "letters/WordContainer.h"
#include "letters/WordContainerRules.h"
#include "letters/WordTemplate.h"
#include "letters/api/LetterWindows.h"
#include "letters/api/LettersModules.h"
#include "platform/core/Money.h"
#include "platform/db/Sql.h"
#include "platform/system/OfficeConverter.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/PrinterRunner.h"
#include "shell/common/ImageNoFrm.h"
#include "shell/common/InstalledSoftware.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/common/SaveAsFrm.h"
#include "shell/common/StoredDocFrm.h"
#include "shell/data/ChangeHub.h"
#include "shell/data/DataModule.h"
#include "shell/data/DocConvert.h"
#include "platform/widgets/FileChooser.h"
#include "platform/widgets/HWMisc.h"
#include "shell/data/HWFiles.h"
#include "ShellFixture.h"
#include "Shots.h"
#include "TestHelpers.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

using namespace hlm;
using namespace hlm::letters;
using hlm::test::InsertRow;

namespace {

// Extracts the text of a PDF by running pdftotext on a temporary copy; the argument "-" sends the
// result to standard output. If the program cannot be started the result is empty, and the
// callers' searches then fail and show an empty text.
QString pdfText(const QByteArray& pdf)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("doc.pdf")));
    f.open(QIODevice::WriteOnly);
    f.write(pdf);
    f.close();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {f.fileName(), QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Every file below the folder, with its size and time.
QStringList filesBelow(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Just the path is kept, so two listings differ by files added or removed and not by files
        // rewritten in place.
        out << it.filePath();
    }
    out.sort();
    return out;
}

} // namespace

class TstHLMWordForm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void mergeModeStoresThePDF_data();
    void mergeModeStoresThePDF();
    void designModeSavesAsDocx();
    void newTemplateIsNamedFirst();
    void closeAsksOnceWhenChanged();
    void clipboardFieldsReachTheTemplate_data();
    void clipboardFieldsReachTheTemplate();
    void addPutsTheFieldOnTheClipboard();
    void opensThroughTheRegistry();
    void withoutTheSuiteSaysSo();
    void failedConversionStoresNothing();

private:
    QSqlDatabase& db() { return m_session->db(); }
    // Opens the designer and waits until its document is shown.
    THLMWordForm* openForm(const QString& house, const QString& name);
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<THWDataModule> m_dm;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Read once from the fixture and stored unchanged, so a stored template can be compared with
    // it byte for byte.
    QByteArray m_template;
    QString m_house;
    // The last argument of each launch, which is the path of the working copy; init empties it.
    QStringList m_launched;
    TWordContainer::Launcher m_previousLauncher;
};

void TstHLMWordForm::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    test::WriteConnectionSettings(*m_tdb);
    m_template = test::DocxFixture(QStringLiteral(HLM_TEST_FIXTURES "/docx_fixture.py"));
    QVERIFY(!m_template.isEmpty());
    // Writer is never started: the launcher only records what it was asked.
    m_previousLauncher = TWordContainer::SetLauncher([this](const QString&, const QStringList& a, QString*) {
        m_launched << a.last();
        return true;
    });
}

void TstHLMWordForm::cleanupTestCase()
{
    // The recorder holds a pointer to this object, so it must be taken out before the object goes.
    TWordContainer::SetLauncher(m_previousLauncher);
    m_session.reset();
    m_tdb.reset();
}

void TstHLMWordForm::init()
{
    // Several tests count or read these tables without a filter, which works because each starts
    // with them empty.
    for (const char* t : {"StoredDocs", "Houses", "WordTemp"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    test::ResetSettingsTables(db());
    test::AddBranch(db(), QStringLiteral("Hollowmere Central"), QStringLiteral("HOL"), true);
    m_dm = test::LoggedInDataModule(*m_tdb, test::AddUser(db(), QStringLiteral("JANE"), QStringLiteral("HOL"), QString()));
    QVERIFY(m_dm);
    m_dir = std::make_unique<QTemporaryDir>();
    // The price comes back in the merged PDF as £250,000 and the town as text, which shows that
    // the template's fields were filled from this row.
    m_house = InsertRow(db(), "Houses",
                        {{"HouseRef", "HOL0000001"},
                         {"AskPrice", Money::fromPounds(250000).toVariant()},
                         {"Town", "Little Hollowmere"}});
    m_launched.clear();
}

void TstHLMWordForm::cleanup()
{
    // Notices still waiting are delivered while the data module exists, so none is left for the
    // next test.
    TChangeHub::deliverPending();
    m_dir.reset();
    m_dm.reset();
}

// The house decides the mode and so what is waited for: an empty house means design, ready when
// the field toolbar WordForm2 exists; a given house means merge, ready when PanelToolbar is
// visible. The wait also ends when the window deletes itself, which can happen when the suite is
// missing. The result is null if the window has gone or if three minutes pass.
THLMWordForm* TstHLMWordForm::openForm(const QString& house, const QString& name)
{
    auto* form = new THLMWordForm(nullptr, house, name);
    form->resize(1000, 740);
    form->show();
    const bool design = house.isEmpty();
    // A plain pointer would dangle if the window deleted itself while the wait runs the event
    // loop.
    QPointer<THLMWordForm> alive(form);
    const bool settled = QTest::qWaitFor(
        [&] { return !alive || (design ? !alive->WordForm2.isNull() : alive->PanelToolbar->isVisible()); }, 180000);
    return settled ? alive.data() : nullptr;
}

void TstHLMWordForm::mergeModeStoresThePDF_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<bool>("existing");  // a document of the stored name is there already
    QTest::addColumn<QString>("typed");  // what the user types; "<cancel>" cancels; empty keeps the proposal
    QTest::addColumn<QString>("stored"); // empty: nothing stored
    QTest::newRow("stored under the template's name") << "Sales Particulars" << false << "" << "Sales Particulars";
    QTest::newRow("a document of the same name replaced") << "Sales Particulars" << true << "" << "Sales Particulars";
    // The name is 41 characters long, so the stored one loses its last letter and ends in
    // "Hollowm".
    const QString long41 = QStringLiteral("Particulars for the Old Rectory, Hollowme");
    QTest::newRow("41 characters cut to 40") << long41 << false << "" << long41.left(40);
    QTest::newRow("cancel stores nothing") << "Sales Particulars" << false << "<cancel>" << "";
    // The dialog is answered with x, but the template itself still carries the path when the
    // working copy is made.
    QTest::newRow("a name that is a path writes no file outside") << "../../x" << false << "x" << "x";
}

void TstHLMWordForm::mergeModeStoresThePDF()
{
    QFETCH(QString, templateName);
    QFETCH(bool, existing);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    HLM_REQUIRE_OFFICE();
    InsertRow(db(), "WordTemp", {{"Name", templateName}, {"Type", 2}, {"Doc", m_template}});
    // The earlier document is not a PDF and has other content, so the checks at the end can tell a
    // replacement from a row left alone.
    if (existing)
        InsertRow(db(), "StoredDocs", {{"HouseGUID", m_house}, {"StoredName", stored}, {"IsPDF", false},
                                       {"StoredDoc", QByteArray("old document")}});
    const QString temp = MyTempFolder();
    const QString above = QDir(temp + QStringLiteral("../..")).absolutePath();
    // Taken before the window opens, so a later listing can be compared with it.
    const QStringList before = filesBelow(above);
    // Files beside the temporary folder named after the template (other tests' files come and go there).
    auto madeOutside = [&] {
        // For ../../x this is x, the name a file would have if the path were followed out of the
        // temporary folder.
        const QString last = QFileInfo(templateName).fileName();
        QStringList made;
        for (const QString& f : filesBelow(above))
            if (!f.startsWith(temp) && !before.contains(f) && QFileInfo(f).fileName().startsWith(last))
                made << f;
        return made;
    };
    // In place before the window opens, so a dialog raised while opening is recorded; none is
    // expected.
    ScriptedDialogRunner runner;
    PdfPrinterRunner printer(m_dir->filePath(QStringLiteral("printed.pdf")));
    QPointer<THLMWordForm> form = openForm(m_house, templateName);
    QVERIFY(form);
    QVERIFY(form->PanelToolbar->isVisible());
    QCOMPARE(runner.seen().size(), 0);
    QVERIFY(form->WordContainer->NoOfPages() >= 1);
    // The working copy has a name of the program's making, in the user's temporary folder.
    const QString copy = form->WordContainer->CurrentDocFile();
    QVERIFY(copy.startsWith(temp));
    QVERIFY(QFileInfo(copy).fileName().startsWith(QStringLiteral("Template")));
    QCOMPARE(madeOutside(), QStringList());
    // One row is enough for printing and the picture, so the others skip both.
    if (QTest::currentDataTag() == QByteArray("stored under the template's name")) {
        form->btnPrint->trigger();
        QCOMPARE(printer.prints(), 1);
        if (!test::ShotFolder().isEmpty())
            QTest::qWait(2000); // the view paints its pages as they are rendered
        QVERIFY(test::SaveShot(form->grab().toImage(), QStringLiteral("letters/word-merge-mode")));
    }
    QStringList offered;
    runner.expect([&](QDialog& d) {
        auto* names = qobject_cast<TStoredDocForm*>(&d);
        QVERIFY(names);
        for (int i = 0; i < names->cbStoredDocs->count(); ++i)
            offered << names->cbStoredDocs->itemText(i);
        // The proposal is the template's name as it is, with its path or its 41 characters; the
        // cut to 40 comes with the storing.
        QCOMPARE(names->cbStoredDocs->currentText(), templateName);
        if (typed == QLatin1String("<cancel>")) {
            d.reject();
            return;
        }
        if (!typed.isEmpty())
            names->cbStoredDocs->setCurrentText(typed);
        names->btnSave->click();
    });
    form->btnSaveNew->trigger();
    // The window closes after a cancel in the name dialog as well as after a save, so the same
    // wait serves all rows.
    QTRY_VERIFY_WITH_TIMEOUT(!form, 120000);
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(offered, existing ? QStringList{stored} : QStringList{});
    const QStringList names = sql::firstColumn(db(), "SELECT StoredName FROM StoredDocs WHERE HouseGUID = ?", {m_house});
    if (stored.isEmpty()) {
        QCOMPARE(names, QStringList());
    } else {
        // Comparing the whole list shows that a document of the same name was replaced and not
        // joined by a second one.
        QCOMPARE(names, QStringList{stored});
        const QSqlRecord row = sql::firstRow(db(), "SELECT IsPDF, StoredDoc FROM StoredDocs WHERE HouseGUID = ?", {m_house});
        QVERIFY(row.value(0).toBool());
        const QByteArray pdf = row.value(1).toByteArray();
        QVERIFY(pdf.startsWith("%PDF"));
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("\u00A3250,000")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Little Hollowmere")), qPrintable(text));
    }
    // The working copy is gone, and nothing was written beside the temporary folder.
    QVERIFY(!QFile::exists(copy));
    QCOMPARE(madeOutside(), QStringList());
}

void TstHLMWordForm::designModeSavesAsDocx()
{
    HLM_REQUIRE_OFFICE();
    // An old row: RTF stored as type 0 opens converted and is saved as a .docx of type 2.
    const QString guid = InsertRow(db(), "WordTemp", {{"Name", "Letterhead"}, {"Type", 0},
                                                      {"Doc", QByteArray("{\\rtf1\\ansi Old letterhead text\\par}")}});
    ScriptedDialogRunner runner;
    QPointer<THLMWordForm> form = openForm(QString(), QStringLiteral("Letterhead"));
    QVERIFY(form);
    QVERIFY(form->WordForm2);
    THLMWordForm2* bar = form->WordForm2;
    QCOMPARE(bar->windowTitle(), QStringLiteral("Add Merge Field"));
    QCOMPARE(bar->FList().size(), 72);
    QCOMPARE(bar->cbFields->count(), 72);
    // No field is chosen yet and the document is unchanged, so neither button has anything to do.
    QVERIFY(!bar->aAddField->isEnabled());
    QVERIFY(!bar->btnSave->isEnabled());
    // The copy went to Writer.
    QCOMPARE(m_launched, QStringList{form->WordContainer->CurrentDocFile()});
    std::optional<WordTemplate> opened = WordTemplate::fromBytes([&] {
        QFile f(form->WordContainer->CurrentDocFile());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());
    QVERIFY(opened);
    bar->cbFields->setCurrentIndex(bar->cbFields->findText(QStringLiteral("Images - Additional")));
    QVERIFY(bar->aAddField->isEnabled());
    QVERIFY(test::SaveShot(bar->grab().toImage(), QStringLiteral("letters/word-field-toolbar")));
    // Export writes a Word 97-2003 file and leaves the stored template alone.
    {
        ScriptedFileChooser chooser;
        chooser.answers << m_dir->filePath(QStringLiteral("exported.doc"));
        bar->btnExport->click();
        QCOMPARE(chooser.offered, QStringList{QStringLiteral("Letterhead.doc")});
        QFile exported(m_dir->filePath(QStringLiteral("exported.doc")));
        QVERIFY(exported.open(QIODevice::ReadOnly));
        // These four bytes begin the compound file format that .doc files use.
        QVERIFY(exported.read(4) == QByteArray::fromHex("D0CF11E0"));
        QCOMPARE(sql::scalar(db(), "SELECT \"Type\" FROM WordTemp").toInt(), 0);
    }
    // Writer saves the template with a change.
    OoxmlPackage changed = *OoxmlPackage::fromFile(form->WordContainer->CurrentDocFile());
    QCOMPARE(ReplaceAllDocument(changed, QStringLiteral("Old letterhead"), QStringLiteral("New letterhead")), 1);
    // Writes over the working copy on disk, as another program would. The window has to notice the
    // new file by itself before Save comes on, hence the long wait.
    QVERIFY(changed.saveFile(form->WordContainer->CurrentDocFile()));
    QTRY_VERIFY_WITH_TIMEOUT(bar->btnSave->isEnabled(), 60000);
    bar->btnSave->click();
    QTRY_VERIFY(!form);
    QCOMPARE(runner.seen().size(), 0);
    const QSqlRecord row = sql::firstRow(db(), "SELECT \"GUID\", \"Type\", Doc FROM WordTemp WHERE Name = ?", {"Letterhead"});
    // The same key shows that the row was updated in place, with its type raised from 0 to 2.
    QCOMPARE(row.value(0).toString(), guid);
    QCOMPARE(row.value(1).toInt(), 2);
    const QByteArray docx = row.value(2).toByteArray();
    QVERIFY(docx.startsWith("PK"));
    QVERIFY(OoxmlPackage::fromBytes(docx)->part(QStringLiteral("word/document.xml")).contains("New letterhead"));
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM WordTemp").toInt(), 1);
}

// A new template has no name to save under, so Save stays off and Save As is the way to store it.
// The first attempt is refused in the name dialog and must leave both the table and the window as
// they were; the second supplies a name and ends the window.
void TstHLMWordForm::newTemplateIsNamedFirst()
{
    HLM_REQUIRE_OFFICE();
    ScriptedDialogRunner runner;
    QPointer<THLMWordForm> form = openForm(QString(), QString::fromLatin1(NewTemplateName));
    QVERIFY(form && form->WordForm2);
    QVERIFY(!form->WordForm2->btnSave->isEnabled());
    // Save As asks the name; a cancel saves nothing and keeps the window.
    runner.answer(QDialog::Rejected);
    form->WordForm2->btnSaveAs->click();
    QVERIFY(form);
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM WordTemp").toInt(), 0);
    runner.expect([](QDialog& d) {
        auto* ask = qobject_cast<TSaveAsForm*>(&d);
        QVERIFY(ask);
        // The name field starts empty and does not show NewTemplateName.
        QCOMPARE(ask->NewFileName->text(), QString());
        ask->NewFileName->setText(QStringLiteral("Brochure"));
        ask->SpeedButton1->click();
    });
    form->WordForm2->btnSaveAs->click();
    QTRY_VERIFY(!form);
    QCOMPARE(runner.faults(), 0);
    const QSqlRecord row = sql::firstRow(db(), "SELECT Name, \"Type\", Doc FROM WordTemp", {});
    QCOMPARE(row.value(0).toString(), QStringLiteral("Brochure"));
    QCOMPARE(row.value(1).toInt(), 2);
    QVERIFY(OoxmlPackage::fromBytes(row.value(2).toByteArray()));
}

void TstHLMWordForm::closeAsksOnceWhenChanged()
{
    HLM_REQUIRE_OFFICE();
    InsertRow(db(), "WordTemp", {{"Name", "Brochure"}, {"Type", 2}, {"Doc", m_template}});
    ScriptedDialogRunner runner;
    // Unchanged: closing asks nothing.
    QPointer<THLMWordForm> form = openForm(QString(), QStringLiteral("Brochure"));
    QVERIFY(form);
    form->close();
    QTRY_VERIFY(!form);
    QCOMPARE(runner.seen().size(), 0);
    // Changed: asked once; "Don't Save" keeps the stored template.
    form = openForm(QString(), QStringLiteral("Brochure"));
    QVERIFY(form);
    form->WordContainer->ReplaceAllDocument(QStringLiteral("only"), QStringLiteral("solely"));
    runner.click(QStringLiteral("Don't Save"));
    form->close();
    QTRY_VERIFY(!form);
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen().first().text.contains(THLMWordForm::SaveQuestion()));
    // The bytes must equal the fixture exactly, so a save that merely repacked the document would
    // show.
    QCOMPARE(sql::scalar(db(), "SELECT Doc FROM WordTemp").toByteArray(), m_template);
}

// field is the catalogue name, number the image number or 0 where none is asked, and name what the
// template reader must find afterwards. Image with 3 becomes "Image 3", ImageCaption with 4
// becomes NewImages.ImageCaption4, and RoomDesc comes back as roomdesc without the .rtf of the
// inserted field.
void TstHLMWordForm::clipboardFieldsReachTheTemplate_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("kind"); // TTemplatePlaceholder::Kind
    QTest::addColumn<QString>("name");
    QTest::newRow("DOCVARIABLE") << "AskPrice" << 0 << int(TTemplatePlaceholder::Kind::DocVariable) << "Houses.AskPrice";
    QTest::newRow("numbered caption") << "ImageCaption" << 4 << int(TTemplatePlaceholder::Kind::DocVariable)
                                      << "NewImages.ImageCaption4";
    QTest::newRow("INCLUDETEXT") << "RoomDesc" << 0 << int(TTemplatePlaceholder::Kind::IncludeText) << "roomdesc";
    QTest::newRow("numbered picture") << "Image" << 3 << int(TTemplatePlaceholder::Kind::Picture) << "Image 3";
    QTest::newRow("main picture") << "MainImage" << 0 << int(TTemplatePlaceholder::Kind::Picture) << "MainImage";
}

// Follows a field from the catalogue to the clipboard text and on into a real .docx, then asks
// whether the template reader recognises it there. This ties the writing of fields to the reading
// of them: a change to one that the other does not share fails here.
void TstHLMWordForm::clipboardFieldsReachTheTemplate()
{
    QFETCH(QString, field);
    QFETCH(int, number);
    QFETCH(int, kind);
    QFETCH(QString, name);
    HLM_REQUIRE_OFFICE();
    const QList<TFieldEntry>& catalogue = WordFieldCatalogue();
    const auto entry = std::find_if(catalogue.begin(), catalogue.end(), [&](const TFieldEntry& e) { return e.FName == field; });
    QVERIFY(entry != catalogue.end());
    // A number in the data must go with a field that asks for one, and 0 with a field that does
    // not.
    QCOMPARE(NeedsImageNumber(*entry), number > 0);
    const TFieldClip clip = FieldClip(db(), *entry, number);
    if (field == QLatin1String("AskPrice"))
        QVERIFY(clip.Rtf.contains(QStringLiteral("{\\field{\\*\\fldinst DOCVARIABLE Houses.AskPrice}{\\fldrslt PRICE ASKING}}")));
    if (field == QLatin1String("ImageCaption"))
        QCOMPARE(clip.Text, QStringLiteral("IMAGE CAPTION 4"));
    if (field == QLatin1String("RoomDesc"))
        QVERIFY(clip.Rtf.contains(QStringLiteral("INCLUDETEXT \"roomdesc.rtf\"")));
    // What the clipboard holds, as Writer would paste it and save it.
    const QString rtf = m_dir->filePath(QStringLiteral("clip.rtf"));
    const QString docx = m_dir->filePath(QStringLiteral("clip.docx"));
    QFile f(rtf);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(clip.Rtf.toLatin1());
    f.close();
    QString error;
    // The suite reads the RTF and writes a .docx, which does the work of pasting and saving
    // without a person at Writer.
    QVERIFY2(ConvertWithOfficeTo(LibreOfficeProgram(), rtf, docx, QStringLiteral("docx"), OfficeConversionTimeoutMs, &error),
             qPrintable(error));
    QFile d(docx);
    QVERIFY(d.open(QIODevice::ReadOnly));
    const std::optional<WordTemplate> t = WordTemplate::fromBytes(d.readAll());
    QVERIFY(t);
    bool found = false;
    QStringList seen;
    // Kind and name must match in the same placeholder. The names are gathered along the way so
    // that a failure can list what was there.
    for (const TTemplatePlaceholder& p : t->placeholders()) {
        seen << p.name;
        found = found || (int(p.kind) == kind && p.name == name);
    }
    QVERIFY2(found, qPrintable(seen.join(QStringLiteral(", "))));
}

void TstHLMWordForm::addPutsTheFieldOnTheClipboard()
{
    HLM_REQUIRE_OFFICE();
    InsertRow(db(), "WordTemp", {{"Name", "Brochure"}, {"Type", 2}, {"Doc", m_template}});
    ScriptedDialogRunner runner;
    QPointer<THLMWordForm> form = openForm(QString(), QStringLiteral("Brochure"));
    QVERIFY(form && form->WordForm2);
    THLMWordForm2* bar = form->WordForm2;
    bar->cbFields->setCurrentIndex(bar->cbFields->findText(QStringLiteral("Images - Additional")));
    QVERIFY(bar->aAddField->isEnabled());
    // The number is asked; a cancel puts nothing on the clipboard.
    QApplication::clipboard()->clear();
    runner.answer(QDialog::Rejected);
    bar->aAddField->trigger();
    // The clipboard may hold nothing at all, in which case there is a null pointer and no format
    // to ask about.
    const QMimeData* none = QApplication::clipboard()->mimeData();
    QVERIFY(!none || !none->hasFormat(QStringLiteral("text/rtf")));
    runner.expect([](QDialog& d) {
        auto* ask = qobject_cast<TImageNoForm*>(&d);
        QVERIFY(ask);
        ask->ImageNo->setValue(3);
        ask->accept();
    });
    // From the keyboard: Enter adds the chosen field.
    bar->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(bar));
    QTest::keyClick(bar->cbFields, Qt::Key_Return);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    QVERIFY(data);
    QVERIFY(data->hasFormat(QStringLiteral("text/rtf")));
    // The RTF carries a JPEG picture, while the plain text names the field with the chosen number,
    // 3.
    QVERIFY(data->data(QStringLiteral("text/rtf")).contains("\\jpegblip"));
    QCOMPARE(data->text(), QStringLiteral("Image 3"));
    QCOMPARE(runner.faults(), 0);
    form->close();
    QTRY_VERIFY(!form);
}

void TstHLMWordForm::opensThroughTheRegistry()
{
    // Emptied first, so that the request is known afterwards through RegisterLettersModules and
    // not from an earlier test.
    ModuleRegistry::instance().clear();
    QVERIFY(!ModuleRegistry::instance().has<TWordTemplateRequest>());
    RegisterLettersModules();
    QVERIFY(ModuleRegistry::instance().has<TWordTemplateRequest>());
    // The empty template name asks for a new template. The window is never shown here and the
    // unique_ptr deletes it, so no suite is needed.
    std::unique_ptr<QWidget> w(ModuleRegistry::instance().open(
        TWordTemplateRequest{.owner = nullptr, .houseGUID = {}, .templateName = {}, .caption = QStringLiteral("Template")}));
    auto* form = qobject_cast<THLMWordForm*>(w.get());
    QVERIFY(form);
    QVERIFY(form->IsNewTemplate());
    QCOMPARE(form->windowTitle(), QStringLiteral("Template"));
    ModuleRegistry::instance().clear();
}

void TstHLMWordForm::withoutTheSuiteSaysSo()
{
    InsertRow(db(), "WordTemp", {{"Name", "Brochure"}, {"Type", 2}, {"Doc", m_template}});
    const QByteArray path = qgetenv("PATH");
    // The search path is narrowed to an empty folder, so the suite is not found even where it is
    // installed. It is put back as soon as the opening is over, before anything is checked.
    qputenv("PATH", m_dir->path().toLocal8Bit());
    ScriptedDialogRunner runner;
    // Queued first, because the message appears while the window opens.
    runner.answer(mrOk);
    QPointer<THLMWordForm> form = openForm(m_house, QStringLiteral("Brochure"));
    qputenv("PATH", path);
    QTRY_VERIFY(!form);
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen().first().text.contains(OfficeMissingText()));
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM StoredDocs").toInt(), 0);
}

void TstHLMWordForm::failedConversionStoresNothing()
{
    HLM_REQUIRE_OFFICE();
    InsertRow(db(), "WordTemp", {{"Name", "Brochure"}, {"Type", 2}, {"Doc", m_template}});
    ScriptedDialogRunner runner;
    QPointer<THLMWordForm> form = openForm(m_house, QStringLiteral("Brochure"));
    QVERIFY(form);
    // The document went away under the window: the PDF cannot be made.
    QVERIFY(QFile::remove(form->WordContainer->CurrentDocFile()));
    runner.answer(mrOk);
    form->btnSaveNew->trigger();
    // The failure is reported within the trigger, so the message can be counted without waiting.
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen().first().text.contains(QStringLiteral("The PDF could not be made; nothing was stored")));
    QVERIFY(form); // the window stays, to try again or cancel
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM StoredDocs").toInt(), 0);
    form->btnCancel->trigger();
    QTRY_VERIFY(!form);
}

QTEST_MAIN(TstHLMWordForm)
#include "tst_hlmwordform.moc"
