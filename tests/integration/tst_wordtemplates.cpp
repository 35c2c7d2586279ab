/*
 * Drives the template designer from two windows that open it, with a real database and a real
 * office suite behind it. Both tests seed a branch and a user, log in, clear the module registry
 * and register the letters modules before they open the calling window. The designer is not handed
 * back by the click, so it is picked out of the application's top-level widgets and watched
 * through a guarded pointer until it deletes itself. Dialog answers are queued before the click
 * that raises the dialog, and pending change notices are delivered before the caller's list is
 * read.
 */
#include "letters/HLMWordFrm.h"
#include "letters/HLMWordFrm2.h"
#include "options/PreferencesFrm.h"
#include "shell/common/SaveAsFrm.h"
#include "letters/WordContainer.h"
#include "letters/api/LettersModules.h"
#include "platform/db/Sql.h"
#include "platform/widgets/DialogRunner.h"
#include "property/subwindows/HouseParticulars.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/common/StoredDocFrm.h"
#include "shell/data/ChangeHub.h"
#include "shell/data/DataModule.h"
#include "ShellFixture.h"
#include "TestHelpers.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <QtTest>

using namespace hlm;

// The particulars window hands a Word template to the letters side's
// designer, which stores the property's PDF; the particulars' list of
// stored documents follows from the change notice.
class TstWordTemplates : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void particularsOpenTheDesigner();
    void optionsOpenTheDesignerForANewTemplate();

private:
    QSqlDatabase& db() { return m_session->db(); }
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
};

void TstWordTemplates::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    test::WriteConnectionSettings(*m_tdb);
}

// The session is dropped before the database it was opened on, the reverse of the order in which
// they were made.
void TstWordTemplates::cleanupTestCase()
{
    ModuleRegistry::instance().clear();
    m_session.reset();
    m_tdb.reset();
}

void TstWordTemplates::particularsOpenTheDesigner()
{
    HLM_REQUIRE_OFFICE();
    test::ResetSettingsTables(db());
    test::AddBranch(db(), QStringLiteral("Hollowmere Central"), QStringLiteral("HOL"), true);
    auto dm = test::LoggedInDataModule(*m_tdb, test::AddUser(db(), QStringLiteral("JANE"), QStringLiteral("HOL"), QString()));
    QVERIFY(dm);
    dm->AdminSettings.UseWordForTemplates = true;
    const QString house = test::InsertRow(db(), "Houses", {{"HouseRef", "HOL0000001"}, {"Town", "Little Hollowmere"}});
    test::InsertRow(db(), "WordTemp", {{"Name", "Brochure"}, {"Type", 2},
                                       {"Doc", test::DocxFixture(QStringLiteral(HLM_TEST_FIXTURES "/docx_fixture.py"))}});
    ModuleRegistry::instance().clear();
    RegisterLettersModules();
    auto form = std::make_unique<THouseParticularsForm>(nullptr, nullptr, house, QString(), false, *dm);
    // The unique_ptr owns the form, so a close must not delete it as well.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    QCOMPARE(form->WordTemplatesMenu->actions().size(), 1);
    form->WordTemplatesMenu->actions()[0]->trigger();
    // The pointer turns null when the designer deletes itself, which is how the end of the save is
    // noticed further down.
    QPointer<letters::THLMWordForm> designer;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<letters::THLMWordForm*>(w))
            designer = d;
    QVERIFY(designer);
    QCOMPARE(designer->HouseGUID, house);
    QTRY_VERIFY_WITH_TIMEOUT(designer->PanelToolbar->isVisible(), 180000);
    ScriptedDialogRunner runner;
    // The script has to be in place before the trigger that brings up the dialog. Save is pressed
    // with the proposed name untouched, so the document is stored as Brochure.
    runner.expect([](QDialog& d) { qobject_cast<TStoredDocForm*>(&d)->btnSave->click(); });
    designer->btnSaveNew->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!designer, 120000);
    QCOMPARE(runner.faults(), 0);
    TChangeHub::deliverPending();
    QStringList stored;
    for (QAction* a : form->StoredTemplatesMenu->actions())
        if (!a->isSeparator())
            stored << a->text();
    // Separators are left out of the comparison. Maintenance is listed although this test stores
    // one document, Brochure.
    QCOMPARE(stored, (QStringList{QStringLiteral("Maintenance"), QStringLiteral("Brochure")}));
}

void TstWordTemplates::optionsOpenTheDesignerForANewTemplate()
{
    HLM_REQUIRE_OFFICE();
    test::ResetSettingsTables(db());
    // The other test leaves its template behind, so the table is emptied to start with no stored
    // name.
    sql::exec(db(), QStringLiteral("DELETE FROM WordTemp"));
    test::AddBranch(db(), QStringLiteral("Hollowmere Central"), QStringLiteral("HOL"), true);
    auto dm = test::LoggedInDataModule(*m_tdb, test::AddUser(db(), QStringLiteral("JANE"), QStringLiteral("HOL"), QString()));
    QVERIFY(dm);
    dm->AdminSettings.UseWordForTemplates = true;
    dm->Session.AdminAccessRights = 2;
    ModuleRegistry::instance().clear();
    RegisterLettersModules();
    // Writer is not started: this launcher reports success at once, and the earlier one is kept to
    // be put back after the save.
    letters::TWordContainer::Launcher previous =
        letters::TWordContainer::SetLauncher([](const QString&, const QStringList&, QString*) { return true; });
    auto options = std::make_unique<TPreferencesForm>(nullptr, false);
    options->show();
    options->buttons.value(QStringLiteral("New"))->click();
    QPointer<letters::THLMWordForm> designer;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<letters::THLMWordForm*>(w))
            designer = d;
    QVERIFY(designer);
    QVERIFY(designer->IsNewTemplate());
    QTRY_VERIFY_WITH_TIMEOUT(designer->WordForm2, 180000);
    ScriptedDialogRunner runner;
    runner.expect([](QDialog& d) {
        auto* ask = qobject_cast<TSaveAsForm*>(&d);
        ask->NewFileName->setText(QStringLiteral("Lettings"));
        ask->SpeedButton1->click();
    });
    designer->WordForm2->btnSaveAs->click();
    QTRY_VERIFY(!designer);
    letters::TWordContainer::SetLauncher(previous);
    QCOMPARE(runner.faults(), 0);
    // The options window lists the new template from the change notice.
    TChangeHub::deliverPending();
    // findText gives -1 for a missing name and 0 for the first entry, so the new template must
    // stand behind at least one other entry.
    QVERIFY(options->cbTemplates->findText(QStringLiteral("Lettings")) > 0);
    QCOMPARE(sql::scalar(db(), "SELECT \"Type\" FROM WordTemp WHERE Name = 'Lettings'").toInt(), 2);
}

QTEST_MAIN(TstWordTemplates)
#include "tst_wordtemplates.moc"
