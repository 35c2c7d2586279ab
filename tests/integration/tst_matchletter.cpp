/*
 * Checks that the letter shown in the matching window is merged again each time the focus moves to
 * another row. The test stores a letter with a merge field, adds two properties and one applicant,
 * opens the window for that applicant and reads the preview as plain text. The database lives for
 * the whole class, while the fixture is started and stopped around each test.
 */
#include "applicants/matching/ApplicantMatchFrm.h"
#include "letters/api/LettersModules.h"
#include "platform/text/LetterDocument.h"
#include "shell/common/ModuleRegistry.h"
#include "MatchFixture.h"

#include "platform/widgets/Grid.h"

#include <QLabel>
#include <QTextEdit>
#include <QtTest>

using namespace hlm;
using namespace hlm::test;

class tst_MatchLetter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { f.createDatabase(); }
    void cleanupTestCase() { f.dropDatabase(); }
    void init() { f.start(); }
    void cleanup()
    {
        // The registry is a singleton that outlives the test, so the modules registered in the
        // test body are taken out here. Qt Test runs cleanup() after a failed check too.
        ModuleRegistry::instance().clear();
        f.stop();
    }

    // The letter follows the focused row: its property's address is merged in.
    void mergedForTheFocusedRow()
    {
        RegisterLettersModules();
        InsertRow(f.db(), QStringLiteral("StandardLetters"),
                  {{"Desc", "New Property"},
                   {"CustomerType", "B"},
                   {"LetterMode", 16},
                   {"Letter", (QStringLiteral("<p>We have ") + MergeFieldHtml(QStringLiteral("Property Address - String")) +
                               QStringLiteral(" for you.</p>"))
                                  .toUtf8()}});
        f.property(QStringLiteral("1 High Street, Oxford"), {{"AskPrice", 250000}});
        f.property(QStringLiteral("2 Mill Lane, Witney"), {{"AskPrice", 260000}});
        // The list holds an applicant, hence the false flag, and the grid rows are properties.
        // Both prices, 250000 and 260000, lie under the applicant's 300000, so both rows are
        // expected.
        TMatchArgs args;
        args.houseListIsProps = false;
        args.houseList = {f.applicant(QStringLiteral("Able"), {{"MaxPrice", 300000}})};
        TApplicantMatchForm w(nullptr, args, f.settings());
        w.show();
        // isVisible() is false for any child of a hidden window, so this check means something
        // only after show().
        QVERIFY(!w.lblMergeNote->isVisible());
        w.gSearch->FocusRow(0);
        // The address is stored in mixed case but expected in capitals.
        QVERIFY(w.StandardLetter->toPlainText().contains(QStringLiteral("We have 1 HIGH STREET, OXFORD for you.")));
        w.gSearch->FocusRow(1);
        QVERIFY(w.StandardLetter->toPlainText().contains(QStringLiteral("We have 2 MILL LANE, WITNEY for you.")));
    }

private:
    MatchFixture f;
};

QTEST_MAIN(tst_MatchLetter)
#include "tst_matchletter.moc"
