/*
 * Checks that a surname changed in one client window reaches windows already open on the same
 * client. The test opens a property window and a client look-up, then types and saves in a
 * separate client window. It passes nothing between them: it delivers the pending change notices
 * and compares what each window shows with what the database now holds.
 */
#include "contacts/ClientFrm.h"
#include "contacts/ClientLookupFrm.h"
#include "platform/db/Sql.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "property/record/HouseDet.h"
#include "shell/data/ClientNames.h"
#include "shell/data/ChangeHub.h"
#include "PropertyWindowFixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

using namespace hlm;
using hlm::test::InsertRow;

class TstClientNotices : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_fx.start()); }
    void cleanupTestCase() { m_fx.stop(); }
    void init()
    {
        QVERIFY(m_fx.begin({QStringLiteral("Events"), QStringLiteral("PropStat2"), QStringLiteral("Houses"),
                            QStringLiteral("Vendors"), QStringLiteral("Clients"), QStringLiteral("Telephones"),
                            QStringLiteral("NewClasses"), QStringLiteral("SubClasses"), QStringLiteral("UserDefaults")}));
    }
    void cleanup() { m_fx.end(); }

    void clientSavedElsewhereShowsInOpenWindows();

private:
    QSqlDatabase& db() { return m_fx.db(); }
    test::PropertyWindowFixture m_fx;
};

// The client window, the property window and the client look-up know nothing of each
// other: the save is announced on commit and each open window refreshes itself.
void TstClientNotices::clientSavedElsewhereShowsInOpenWindows()
{
    const QString client = m_fx.addClient(QStringLiteral("Ash"), QStringLiteral("1 Mill Lane\r\nHollowmere"));
    const QString other = m_fx.addClient(QStringLiteral("Yew"), QStringLiteral("9 Yew Row\r\nHollowmere"));
    const QString house = test::AddTestProperty(db(), QStringLiteral("1 Mill Lane\r\nHollowmere"), {}, {}, client);
    // Without a WHERE clause both clients get the same title and first name, so the surname and
    // address tell them apart.
    sql::exec(db(), QStringLiteral("UPDATE Clients SET UserCategory = 1, Salutation = 'Mrs', FirstNames = 'Ann'"));
    InsertRow(db(), QStringLiteral("Telephones"), {{"ClientGUID", client}, {"DeviceType", 1}, {"Address", "01234 567890"}});
    auto w = m_fx.openWindow(house);
    QCOMPARE(w->edClient->toPlainText().section('\n', 0, 0), QStringLiteral("Mrs Ann Ash"));
    TClientLookupForm lookup(m_fx.mainWindow(), {}, {}, 0, QString());
    lookup.show();
    QVERIFY(lookup.qLUClients().Locate(QStringLiteral("GUID"), other));
    // The minus one turns a record number into a grid row index. Focus goes on the client that is
    // not edited, so the check after the refresh can tell a kept row from a jump to the saved
    // client.
    lookup.grid()->FocusRow(lookup.qLUClients().RecNo() - 1);

    TClientForm form({.owner = m_fx.mainWindow(), .clientGUID = client});
    form.show();
    form.edSurname->selectAll();
    // Typed in lower case, while the block below must read "Mrs Ann Birch": the capital has to
    // come from the form or its save.
    QTest::keyClicks(form.edSurname, QStringLiteral("birch"));
    {
        ScriptedDialogRunner runner;
        form.SaveAndExit();
        QVERIFY2(runner.seen().isEmpty(), qPrintable(runner.seen().value(0).text));
    }
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // Announced changes wait until they are delivered; without this call the checks could read
    // windows not yet refreshed.
    TChangeHub::deliverPending();

    // The block has CRLF line ends and toPlainText() gives LF, so they are made equal before the
    // comparison.
    const QString block = GetClientAddressBlock(client, true, false, true, false).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QVERIFY(block.startsWith(QStringLiteral("Mrs Ann Birch\n")));
    QCOMPARE(w->edClient->toPlainText(), block);
    const QString listed = sql::scalar(db(), QStringLiteral("SELECT NameAndAddressString FROM Clients WHERE \"GUID\" = ?"),
                                       {client}).toString();
    QCOMPARE(w->memTblHouses().FieldByName(QStringLiteral("Vendor")).AsString(), listed);
    // The look-up, read again, keeps the client the user had focused.
    QCOMPARE(lookup.grid()->SelectedKeys().value(0).toString(), other);
    QVERIFY(lookup.qLUClients().Locate(QStringLiteral("GUID"), client));
    QCOMPARE(lookup.qLUClients().FieldByName(QStringLiteral("NameAndAddressString")).AsString(), listed);
}

QTEST_MAIN(TstClientNotices)
#include "tst_clientnotices.moc"
