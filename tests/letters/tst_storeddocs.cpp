/*
 * Tests the window that keeps a property's PDF documents: adding a file, renaming, deleting, and
 * opening through the module registry. Before each test, and each row of a table-driven one, the
 * fixture begins afresh and two properties are inserted, with a PDF and a Word document for the
 * first and a PDF for the second. Most checks compare two views, the rows loaded in the form and
 * the rows in the table, so that a change shown but not stored is noticed. Questions and file
 * choices are scripted beforehand, because the action that raises them does not return until they
 * are answered.
 */
#include "letters/StoredDocsFrm.h"
#include "letters/api/LetterWindows.h"
#include "letters/api/LettersModules.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/FileChooser.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/GridView.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/DataModule.h"
#include "shell/data/StoredDocs.h"
#include "shell/record/AdminListBar.h"
#include "ShellFixture.h"
#include "Shots.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;
using namespace hlm::letters;
using hlm::test::InsertRow;

class TstStoredDocs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void namesForFiles_data();
    void namesForFiles();
    void addsTheFileUnderItsName_data();
    void addsTheFileUnderItsName();
    void unreadableFileAddsNothing();
    void renameIsCheckedOnSave();
    void deleteAsks();
    void opensThroughTheRegistry();

private:
    QSqlDatabase& db() { return m_fx.db(); }
    // Reads the table directly, past the form, for the first property only. Sorting in SQL gives
    // the comparisons a fixed order.
    QStringList storedNames(bool pdf = true)
    {
        return sql::firstColumn(db(), "SELECT StoredName FROM StoredDocs WHERE HouseGUID = ? AND IsPDF = ? ORDER BY StoredName",
                                {m_house, pdf});
    }
    // Reads the form's loaded rows by index instead of stepping through the dataset, and keeps
    // their order, so that the sorting of the list is tested too.
    QStringList listed(TStoredDocsForm& form)
    {
        QStringList names;
        TDataSet& ds = form.qDocs();
        for (int row = 0; row < ds.LoadedRowCount(); ++row)
            names << ds.ValueAt(row, ds.FieldIndex(QStringLiteral("StoredName"))).toString();
        return names;
    }
    // Returns the full path, or an empty string if the file cannot be opened. The file is closed
    // when f goes out of scope, so the bytes are on disk before the form reads them.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(m_dir->filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(bytes);
        return f.fileName();
    }
    test::WindowFixture m_fx;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_house;
};

void TstStoredDocs::initTestCase()
{
    QVERIFY(m_fx.start());
}

void TstStoredDocs::cleanupTestCase()
{
    m_fx.stop();
}

void TstStoredDocs::init()
{
    QVERIFY(m_fx.begin({QStringLiteral("StoredDocs"), QStringLiteral("Houses")}));
    // A new folder for each run, so that files written by one data row cannot be found by the
    // next.
    m_dir = std::make_unique<QTemporaryDir>();
    m_house = InsertRow(db(), "Houses", {{"HouseRef", "HOL0000001"}});
    // The second property is there to be left out: its PDF must not turn up in the first one's
    // list.
    const QString other = InsertRow(db(), "Houses", {{"HouseRef", "HOL0000002"}});
    InsertRow(db(), "StoredDocs", {{"HouseGUID", m_house}, {"StoredName", "Agreement.pdf"}, {"IsPDF", true},
                                   {"StoredDoc", QByteArray("%PDF-1.4 agreement")}});
    InsertRow(db(), "StoredDocs", {{"HouseGUID", m_house}, {"StoredName", "Sales Details"}, {"IsPDF", false},
                                   {"StoredDoc", QByteArray("word document")}});
    InsertRow(db(), "StoredDocs", {{"HouseGUID", other}, {"StoredName", "Other.pdf"}, {"IsPDF", true},
                                   {"StoredDoc", QByteArray("%PDF-1.4 other")}});
}

void TstStoredDocs::cleanup()
{
    m_dir.reset();
    m_fx.end();
}

void TstStoredDocs::namesForFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    QTest::newRow("kept as it is") << "Brochure 2.pdf" << "Brochure 2.pdf";
    // The 45 characters are 41 of name and 4 of ".pdf". The name is cut to 36, so that 36 + 4 = 40
    // and the extension survives.
    QTest::newRow("45 characters keep the extension") << "Particulars for 14 Acacia Avenue Summer 2.pdf"
                                                      << "Particulars for 14 Acacia Avenue Sum.pdf";
    QTest::newRow("45 characters with .pdf") << QStringLiteral("A").repeated(41) + ".pdf"
                                             << QStringLiteral("A").repeated(36) + ".pdf";
    // Eight characters are not allowed here, and each becomes one hyphen, with neighbours not
    // merged: the quote and the bar after the 1 give two.
    QTest::newRow("Linux names may hold what names may not") << "What? <Draft> \"1\"|2\\3*.pdf"
                                                             << "What- -Draft- -1--2-3-.pdf";
    // 41 characters. The dot after "first" is followed by too long a text to be an extension, so
    // the name is cut plainly to 40; that leaves a space at the end, which is removed too, giving
    // 39.
    QTest::newRow("a long name without an extension") << QStringLiteral("Floor plan, ground and first. Rev B and C")
                                                       << QStringLiteral("Floor plan, ground and first. Rev B and");
}

void TstStoredDocs::namesForFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    QCOMPARE(StoredDocNameFor(file), name);
    QVERIFY(StoredDocNameFor(file).size() <= StoredDocNameMax);
    // The result must also pass the check that a typed name has to pass, or an added document
    // could not be saved again under the name it was given.
    QVERIFY(IsValidStoredDocName(StoredDocNameFor(file)));
}

void TstStoredDocs::addsTheFileUnderItsName_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("extension kept, sorted in") << "Brochure 2.pdf" << QStringList{"Agreement.pdf", "Brochure 2.pdf"};
    QTest::newRow("45 characters cut to 40")
        << QStringLiteral("B").repeated(41) + ".pdf" << QStringList{"Agreement.pdf", QStringLiteral("B").repeated(36) + ".pdf"};
    QTest::newRow("a Linux name with ?") << "Any offers?.pdf" << QStringList{"Agreement.pdf", "Any offers-.pdf"};
}

void TstStoredDocs::addsTheFileUnderItsName()
{
    QFETCH(QString, file);
    QFETCH(QStringList, listed);
    const QByteArray pdf("%PDF-1.4 brochure");
    const QString path = writeFile(file, pdf);
    TStoredDocsForm form(nullptr, m_house);
    QCOMPARE(form.windowTitle(), QStringLiteral("Template Maintenance"));
    // Only the property's PDFs: its Word document and other properties' PDFs stay out.
    QCOMPARE(this->listed(form), QStringList{"Agreement.pdf"});
    // Has to exist before the add, since it can only hear changes made during its lifetime.
    test::HeardChanges heard;
    ScriptedFileChooser chooser;
    chooser.answers << path;
    // Nothing is scripted on purpose: adding a readable file must not raise a question or a
    // message.
    ScriptedDialogRunner runner;
    form.bar->aAdd->trigger();
    QCOMPARE(runner.seen().size(), 0);
    QCOMPARE(this->listed(form), listed);
    QCOMPARE(storedNames(), listed);
    QCOMPARE(storedNames(false), QStringList{"Sales Details"});
    // The lists are sorted, so the new name may stand on either side of the one from init. It is
    // the last entry unless that is "Agreement.pdf".
    const QString added = listed.last() == QLatin1String("Agreement.pdf") ? listed.first() : listed.last();
    QCOMPARE(sql::scalar(db(), "SELECT StoredDoc FROM StoredDocs WHERE StoredName = ?", {added}).toByteArray(), pdf);
    // After the add, the new document must be the current record, with the edit already posted.
    QCOMPARE(form.qDocs().FieldByName(QStringLiteral("StoredName")).AsString(), added);
    QVERIFY(!IsEditing(&form.qDocs()));
    bool announced = false;
    for (const db::ChangeSet& c : heard.take())
        announced = announced || c.touches(QStringLiteral("StoredDocs"));
    QVERIFY(announced);
    // One picture is enough, so only the first data row takes it.
    if (QTest::currentDataTag() == QLatin1String("extension kept, sorted in")) {
        form.show();
        test::Shoot(form, QStringLiteral("storeddocs"));
    }
}

void TstStoredDocs::unreadableFileAddsNothing()
{
    TStoredDocsForm form(nullptr, m_house);
    const QString path = m_dir->filePath(QStringLiteral("Gone.pdf")); // no such file: it never becomes readable
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    QVERIFY(!form.AddFile(path));
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen().first().text.contains(TStoredDocsForm::FileInUseMessage(path)));
    QVERIFY(runner.seen().first().text.contains(path));
    QCOMPARE(listed(form), QStringList{"Agreement.pdf"});
    QCOMPARE(storedNames(), QStringList{"Agreement.pdf"});
}

void TstStoredDocs::renameIsCheckedOnSave()
{
    writeFile(QStringLiteral("Brochure.pdf"), "%PDF-1.4 b");
    TStoredDocsForm form(nullptr, m_house);
    QVERIFY(form.AddFile(m_dir->filePath(QStringLiteral("Brochure.pdf"))));
    form.show();
    TQuery& q = form.qDocs();
    // The add left the new document current, so the older one must be found again before it is
    // edited.
    q.Locate(QStringLiteral("StoredName"), QStringLiteral("Agreement.pdf"));
    q.Edit();
    // The colon is what makes this name invalid. The later attempt is the same name without it,
    // and is accepted.
    q.FieldByName(QStringLiteral("StoredName")).SetAsString(QStringLiteral("Agreement: signed.pdf"));
    QVERIFY(form.bar->aSave->isEnabled());
    QVERIFY(form.bar->aCancel->isEnabled());
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    form.bar->aSave->trigger();
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen().first().text.contains(TStoredDocsForm::BadNameMessage()));
    QVERIFY(IsEditing(&q)); // stays in edit
    QCOMPARE(storedNames(), (QStringList{"Agreement.pdf", "Brochure.pdf"}));
    // The row cannot be left until it is saved or cancelled.
    const int row = form.gDocs->FocusedRow();
    form.gDocs->View()->setFocus();
    // With two rows, Down is the way out of row 0 and Up the way out of row 1. The other key would
    // have nowhere to go and would prove nothing.
    QTest::keyClick(form.gDocs->View(), row == 0 ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(form.gDocs->FocusedRow(), row);
    QVERIFY(IsEditing(&q));
    // Cancel asks, and "Discard" brings the stored name back.
    runner.click(QStringLiteral("Discard"));
    form.bar->aCancel->trigger();
    QVERIFY(runner.seen().last().text.contains(QStringLiteral("Are you sure you want to discard changes?")));
    QVERIFY(!IsEditing(&q));
    QCOMPARE(q.FieldByName(QStringLiteral("StoredName")).AsString(), QStringLiteral("Agreement.pdf"));
    q.Edit();
    q.FieldByName(QStringLiteral("StoredName")).SetAsString(QStringLiteral("Agreement signed.pdf"));
    form.bar->aSave->trigger();
    QVERIFY(!IsEditing(&q));
    QCOMPARE(storedNames(), (QStringList{"Agreement signed.pdf", "Brochure.pdf"}));
}

void TstStoredDocs::deleteAsks()
{
    TStoredDocsForm form(nullptr, m_house);
    ScriptedDialogRunner runner;
    // The answers are used in the order given: the first attempt is declined and must leave the
    // row, the second is confirmed and removes it.
    runner.click(QStringLiteral("Don't Delete"));
    runner.click(QStringLiteral("Delete"));
    form.bar->aDelete->trigger();
    QCOMPARE(storedNames(), QStringList{"Agreement.pdf"});
    form.bar->aDelete->trigger();
    QVERIFY(runner.seen().at(1).text.contains(QStringLiteral("Do you wish to delete this document?")));
    QCOMPARE(storedNames(), QStringList());
    QCOMPARE(storedNames(false), QStringList{"Sales Details"});
    // That was the only PDF, so the list is now empty and there is nothing left to delete.
    QVERIFY(!form.bar->aDelete->isEnabled());
    QCOMPARE(runner.faults(), 0);
}

void TstStoredDocs::opensThroughTheRegistry()
{
    // The registry finds the window by the type of the request, so registration has to come before
    // OpenModal.
    RegisterLettersModules();
    QVERIFY(ModuleRegistry::instance().has<TStoredDocumentsRequest>());
    ScriptedDialogRunner runner;
    QStringList seen;
    // The form can be reached only while it is open. The names are therefore copied out here and
    // compared after it has closed; reject() is what lets OpenModal return.
    runner.expect([&](QDialog& dlg) {
        auto& form = dynamic_cast<TStoredDocsForm&>(dlg);
        seen = listed(form);
        form.reject();
    });
    OpenModal(nullptr, TStoredDocumentsRequest{nullptr, m_house});
    QCOMPARE(seen, QStringList{"Agreement.pdf"});
    QCOMPARE(runner.faults(), 0);
}

QTEST_MAIN(TstStoredDocs)
#include "tst_storeddocs.moc"
