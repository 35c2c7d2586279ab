#include "platform/security/CredentialStore.h"
#include "platform/system/DataFolder.h"
#include "shell/data/DataModule.h"
#include "platform/widgets/DialogRunner.h"
#include "shell/common/NetDir.h"
#include "ShellFixture.h"
#include "platform/db/Sql.h"
#include "platform/db/TDBWithSession.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>
#include <future>
#include <memory>

using namespace hlm;
using namespace hlm::test;

class tst_DataModule : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void fixedPickLists_data();
    void fixedPickLists();
    void pickListValues();
    void colours_data();
    void colours();
    void credentials();

    void createOpensDatabase_data();
    void createOpensDatabase();
    void missingDatabaseSaysWhatToDo_data();
    void missingDatabaseSaysWhatToDo();

    void loadsEverySetting();
    void thisBranchChoice_data();
    void thisBranchChoice();
    void mailLogin_data();
    void mailLogin();
    void letterJustification_data();
    void letterJustification();
    void emptyDatabaseKeepsDefaults();
    void unreachableShareIsCleared();
    void bannerDocument();
    void removeSplashScreen();

private:
    QSqlDatabase& db() { return m_session->db(); }
    // A data module on the test database with this user logged in.
    std::unique_ptr<THWDataModule> loggedIn(const QString& userGUID);
    void addSettingsFixture();

    std::unique_ptr<TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    QString m_keyFile;
    QString m_ann, m_bob, m_admin;
};

void tst_DataModule::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    WriteConnectionSettings(*m_tdb);
    m_keyFile = InstallationKeyFile(m_tdb->folder());
}

void tst_DataModule::cleanupTestCase()
{
    m_session.reset();
    m_tdb.reset();
}

void tst_DataModule::init()
{
    m_tdb->activate();
    ResetSettingsTables(db());
}

std::unique_ptr<THWDataModule> tst_DataModule::loggedIn(const QString& userGUID)
{
    auto dm = std::make_unique<THWDataModule>();
    dm->DataFolder = m_tdb->folder();
    if (!userGUID.isEmpty() && !dm->LoadLoginUser(userGUID))
        return nullptr;
    dm->Session.AllBranchesInOneDatabase =
        sql::scalar(db(), QStringLiteral("SELECT AllBranchesInOneDatabase FROM Admin")).toBool();
    // The start-up order of the loaders.
    dm->LoadBranches();
    dm->LoadPipelineBranches();
    dm->LoadClassifications();
    dm->LoadAdminSettings();
    dm->LoadCommissionRates();
    dm->LoadSalesStatusColours();
    dm->LoadUserList();
    return dm;
}

// Two branches, users of both (one name in both), eleven commission bands,
// classifications and an administrator row with every kind of setting.
void tst_DataModule::addSettingsFixture()
{
    AddBranch(db(), QStringLiteral("Zeal Street"), QStringLiteral("DEF"), false,
              {{QStringLiteral("BranchEmail"), QStringLiteral("def@agency.test")}});
    AddBranch(db(), QStringLiteral("Abbey Road"), QStringLiteral("ABC"), true,
              {{QStringLiteral("BranchAddress"), QStringLiteral("1 Abbey Road\r\nLondon\r\n")},
               {QStringLiteral("BranchManager"), QStringLiteral("Mrs Manager")},
               {QStringLiteral("BranchTel"), QStringLiteral("020 7946 0000")},
               {QStringLiteral("BranchEmail"), QStringLiteral("abc@agency.test")},
               {QStringLiteral("EmailServer"), QStringLiteral("smtp.agency.test")},
               {QStringLiteral("SMTPPort"), 587},
               {QStringLiteral("ValidatedEmailUsername"), QStringLiteral("abcmail")},
               {QStringLiteral("ValidatedEmailPassword"), ProtectCredential(QStringLiteral("branch-mail-pw"), m_keyFile)},
               {QStringLiteral("ValidatedEncryptionMethod"), 1},
               {QStringLiteral("SoleCommRate"), 1.5},
               {QStringLiteral("VATRate"), 20.0},
               {QStringLiteral("SyncID"), 7},
               {QStringLiteral("Latitude"), 51.5},
               {QStringLiteral("Longtitude"), -0.17}});
    m_ann = AddUser(db(), QStringLiteral("Ann"), QStringLiteral("ABC"), QStringLiteral("pw"),
                    {{QStringLiteral("Initials"), QStringLiteral("AB")},
                     {QStringLiteral("Valuer"), true},
                     {QStringLiteral("Accompanee"), true},
                     {QStringLiteral("ViewYTD"), true},
                     {QStringLiteral("TemplateMethod"), 2}});
    AddUser(db(), QStringLiteral("Ann"), QStringLiteral("DEF"), QStringLiteral("pw"),
            {{QStringLiteral("Initials"), QStringLiteral("AB")}, {QStringLiteral("Valuer"), true}});
    m_bob = AddUser(db(), QStringLiteral("Bob"), QStringLiteral("DEF"), QString(),
                    {{QStringLiteral("Initials"), QStringLiteral("BC")},
                     {QStringLiteral("UserEmail"), QStringLiteral("bob@agency.test")},
                     {QStringLiteral("ValidatedEmailUsername"), QStringLiteral("bobmail")}});
    AddUser(db(), QStringLiteral("cara"), QStringLiteral("ABC"), QString(),
            {{QStringLiteral("Initials"), QStringLiteral("CD")}, {QStringLiteral("Negotiator"), false}});
    AddUser(db(), QStringLiteral("TempAcc"), QStringLiteral("ABC"), QString());
    m_admin = AddUser(db(), QStringLiteral("Admin"), QStringLiteral("ABC"), QString(),
                      {{QStringLiteral("PMAccess"), 0}, {QStringLiteral("PLAccess"), 0}});

    for (int i = 0; i < 11; ++i)
        InsertRow(db(), QStringLiteral("Comm"),
                  {{QStringLiteral("BranchMnem"), QStringLiteral("ABC")},
                   {QStringLiteral("PriceAbove"), (10 - i) * 100000},
                   {QStringLiteral("Commission"), 1.0 + i / 10.0}});
    InsertRow(db(), QStringLiteral("Comm"),
              {{QStringLiteral("BranchMnem"), QStringLiteral("DEF")}, {QStringLiteral("PriceAbove"), 5},
               {QStringLiteral("Commission"), 9.0}});

    InsertRow(db(), QStringLiteral("PLBranches"),
              {{QStringLiteral("Mnem"), QStringLiteral("PLB")}, {QStringLiteral("BranchName"), QStringLiteral("Partner")}});
    InsertRow(db(), QStringLiteral("NewClasses"),
              {{QStringLiteral("ClassID"), 1}, {QStringLiteral("ClassName"), QStringLiteral("Type")}});
    const struct {
        int classID, subID;
        const char* name;
    } subs[] = {{1, 2, "Flat"}, {1, 1, "bungalow"}, {-2, 4, "Web"}, {-29, 1, "Call back"}, {-30, 3, "Phone"},
                {-31, 2, "Manager"}, {-5, 1, "Boards"}, {-11, 1, "Cash buyer"}, {-21, 1, "Relocating"}};
    for (const auto& s : subs)
        InsertRow(db(), QStringLiteral("SubClasses"),
                  {{QStringLiteral("ClassID"), s.classID},
                   {QStringLiteral("SubID"), s.subID},
                   {QStringLiteral("SubName"), QString::fromLatin1(s.name)}});
    InsertRow(db(), QStringLiteral("SearchDef"), {{QStringLiteral("Desc"), QStringLiteral("North")}});
    InsertRow(db(), QStringLiteral("SearchDef"), {{QStringLiteral("Desc"), QStringLiteral("East")}});
    InsertRow(db(), QStringLiteral("DefAddresses"),
              {{QStringLiteral("AddressType"), 1}, {QStringLiteral("DefAddress"), QStringLiteral("York")}});
    InsertRow(db(), QStringLiteral("DefAddresses"),
              {{QStringLiteral("AddressType"), 1},
               {QStringLiteral("DefAddress"), QStringLiteral("Leeds")},
               {QStringLiteral("IsDefault"), true}});
    InsertRow(db(), QStringLiteral("DefAddresses"),
              {{QStringLiteral("AddressType"), 3}, {QStringLiteral("DefAddress"), QStringLiteral("England")}});

    sql::exec(db(),
              QStringLiteral("UPDATE Admin SET CompanyName = ?, VATNo = ?, AutomaticReviews = ?, TMUserName = ?, "
                             "TMPassword = ?, TMIP = ?, TMOA = ?, SpellCheckInt = ?, CanArchiveOtherBranches = ?, "
                             "ProspectReviewFreq = ?, AppMinPriceTolerance = ?, AppMaxPriceTolerance = ?, "
                             "SalesColour4 = ?, PLLBSplit = ?, LetterTopMargin = ?, UseWordForTemplates = ?, "
                             "CanViewYTDStats = ?, MandatoryAML = ?, AFDCounty = ?, PrintID = ?"),
              {QStringLiteral("Hollowmere Homes"), QStringLiteral("GB123"), QStringLiteral(";0,3,17"),
               QStringLiteral("smsuser"), ProtectCredential(QStringLiteral("sms-secret"), m_keyFile),
               QStringLiteral("sms.test"), QStringLiteral("07700900000"), true, true, 45, 10, 20, 0x336699, 50, 2.5,
               true, false, true, 2, QStringLiteral("PRINT-ID")});
    sql::exec(db(), QStringLiteral("UPDATE SyncOptions SET DomainName = ?, Password = ?, TCPIPAddress = ?, DoUpload = ?"),
              {QStringLiteral("abcbranch"), ProtectCredential(QStringLiteral("ftp-secret"), m_keyFile),
               QStringLiteral("ftp.test"), false});
}

// --- pick lists and small rules ---------------------------------------------------------

void tst_DataModule::fixedPickLists_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("descriptions");
    QTest::addColumn<QVariantList>("values");
    QTest::newRow("sale status in its own order")
        << "SaleStatusIntCombo"
        << QStringList{"Available", "Available Again", "Completed", "Completed (Paid)", "Exchanged", "Not Released",
                       "Sale Agreed", "Under Offer", "Valuation", "Withdrawn"}
        << QVariantList{1, 7, 2, 9, 3, 8, 4, 10, 5, 6};
    QTest::newRow("letting status") << "LettingStatusIntCombo"
                                    << QStringList{"Let", "Let Agreed", "Not Released", "To Let", "Under Application",
                                                   "Valuation", "Withdrawn"}
                                    << QVariantList{3, 4, 8, 1, 10, 5, 6};
    QTest::newRow("review frequencies in days")
        << "ReviewFreq"
        << QStringList{"1 Day", "2 Days", "3 Days", "1 Week", "2 Weeks", "3 Weeks", "1 Month", "2 Months", "3 Months",
                       "6 Months", "9 Months", "1 Year"}
        << QVariantList{1, 2, 3, 7, 14, 21, 30, 60, 90, 180, 270, 360};
    QTest::newRow("yes/no") << "YesNoImageCombo" << QStringList{"No", "Yes"} << QVariantList{false, true};
    QTest::newRow("attachment kinds are image numbers")
        << "AttachmentImage" << QStringList{"PDF", "Excel", "Word", "Letter", "Text", "Msg", "Image", "Zip", "Other"}
        << QVariantList{17, 135, 19, 6, 62, 76, 11, 136, 40};
    QTest::newRow("targets") << "UserTargetsCombo"
                             << QStringList{"Applicants registered", "Exchanges", "Exchanges fee value (\u00A3)",
                                            "Fall throughs", "FS Appointments made", "New Instructions",
                                            "Offers received", "Sales", "Sales fee value (\u00A3)", "Valuations booked",
                                            "Valuations attended", "Viewings booked", "Withdrawals",
                                            "Solicitor Referrals"}
                             << QVariantList{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
}

void tst_DataModule::fixedPickLists()
{
    QFETCH(QString, list);
    QFETCH(QStringList, descriptions);
    QFETCH(QVariantList, values);
    THWDataModule dm;
    const TPickList& l = dm.PickList(list);
    QCOMPARE(l.Descriptions(), descriptions);
    QVariantList got;
    for (const TPickItem& item : l.Items())
        got << item.Value;
    QCOMPARE(got, values);
}

void tst_DataModule::pickListValues()
{
    THWDataModule dm;
    const TPickList& status = dm.PickList(QStringLiteral("SaleStatusIntCombo"));
    QCOMPARE(status.DropDownRows, 10);
    // Values read from either engine: integers of any width, or their text.
    QCOMPARE(status.DescriptionOf(qlonglong(10)), QStringLiteral("Under Offer"));
    QCOMPARE(status.DescriptionOf(QStringLiteral("4")), QStringLiteral("Sale Agreed"));
    QCOMPARE(status.DescriptionOf(QVariant()), QString());
    QCOMPARE(status.DescriptionOf(11), QString());
    QCOMPARE(dm.PickList(QStringLiteral("yesnoimagecombo")).DescriptionOf(1), QStringLiteral("Yes"));
    QVERIFY(dm.PickList(QStringLiteral("ContactReasonsComboRO")).ReadOnly);
    QCOMPARE(dm.PickList(QStringLiteral("ClassVal07Combo")).DropDownRows, 31);
    QVERIFY_THROWS_EXCEPTION(EPickListError, dm.PickList(QStringLiteral("NoSuchCombo")));

    const TPickList& classes = dm.PickList(QStringLiteral("LettingClasses"));
    QCOMPARE(CheckListText(classes, 0), QStringLiteral("Not Specified"));
    QCOMPARE(CheckListText(classes, 1 | 8), QStringLiteral("DHSS, Pets"));

    // A bound editor follows a reload.
    TPickList& branches = dm.PickList(QStringLiteral("BranchMnemCombo"));
    TPickListModel model(branches);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    branches.BeginUpdate();
    branches.Add(QStringLiteral("Abbey Road"), QStringLiteral("ABC"));
    branches.Add(QStringLiteral("Zeal Street"), QStringLiteral("DEF"));
    branches.EndUpdate();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(1).data(Qt::UserRole).toString(), QStringLiteral("DEF"));
}

void tst_DataModule::colours_data()
{
    QTest::addColumn<qlonglong>("stored");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QColor>("text");
    QTest::newRow("red") << qlonglong(255) << QColor(255, 0, 0) << QColor(0, 255, 255);
    QTest::newRow("green") << qlonglong(65280) << QColor(0, 255, 0) << QColor(255, 0, 255);
    QTest::newRow("dark") << qlonglong(0x404040) << QColor(64, 64, 64) << QColor(255, 255, 255);
    QTest::newRow("limit 65") << qlonglong(0x414141) << QColor(65, 65, 65) << QColor(0, 0, 0);
}

void tst_DataModule::colours()
{
    QFETCH(qlonglong, stored);
    QFETCH(QColor, colour);
    QFETCH(QColor, text);
    QCOMPARE(ColorFromTColor(stored), colour);
    QCOMPARE(StatusTextColor(colour), text);
}

void tst_DataModule::credentials()
{
    QTemporaryDir dir;
    const QString key = InstallationKeyFile(dir.path());
    const QString stored = ProtectCredential(QStringLiteral("p\u00E4ss \"word\""), key);
    QVERIFY(IsProtectedCredential(stored));
    QVERIFY(!stored.contains(QStringLiteral("word")));
    QCOMPARE(QFile::permissions(key) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    bool ok = false;
    QCOMPARE(UnprotectCredential(stored, key, &ok), QStringLiteral("p\u00E4ss \"word\""));
    QVERIFY(ok);
    QCOMPARE(UnprotectCredential(QStringLiteral("plain-old"), key, &ok), QStringLiteral("plain-old"));
    QVERIFY(ok);
    // Another installation's key, a damaged value, no key at all.
    QTemporaryDir other;
    const QString otherKey = InstallationKeyFile(other.path());
    ProtectCredential(QStringLiteral("x"), otherKey);
    for (const auto& [value, keyFile] : {std::pair{stored, otherKey}, std::pair{QString(stored).chopped(4), key},
                                         std::pair{QStringLiteral("enc:v1:!!"), key},
                                         std::pair{stored, other.filePath(QStringLiteral("none.key"))}}) {
        QCOMPARE(UnprotectCredential(value, keyFile, &ok), QString());
        QVERIFY(!ok);
    }
}

// --- opening the database ----------------------------------------------------------------

void tst_DataModule::createOpensDatabase_data()
{
    QTest::addColumn<QString>("switchArg");
    QTest::addColumn<bool>("timings");
    QTest::newRow("no switch") << "" << false;
    QTest::newRow("upper case") << "/SHOWTIMINGS" << true;
    QTest::newRow("lower case") << "/showtimings" << true;
    QTest::newRow("last letter missing") << "/SHOWTIMING" << false;
}

void tst_DataModule::createOpensDatabase()
{
    QFETCH(QString, switchArg);
    QFETCH(bool, timings);
    ScriptedDialogRunner runner;
    THWDataModule dm;
    QStringList args{QStringLiteral("HLM"), QStringLiteral("--data"), m_tdb->folder()};
    if (!switchArg.isEmpty())
        args << switchArg;
    dm.DataModuleCreate(args);
    QVERIFY(!dm.ProblemOpeningDatabase);
    QVERIFY(runner.seen().isEmpty());
    QCOMPARE(dm.Timings.ShowStartTimings, timings);
    QCOMPARE(dm.Session.LoginGUID, NoUserGUID);
    dm.OpenAllTables();
    QVERIFY(dm.tblAdmin().Active() && dm.tblUsersLookup().Active() && dm.qRMLU().Active());
    QCOMPARE(dm.tblAdmin().FieldByName(QStringLiteral("Options")).AsString(), QStringLiteral("OPTIONS"));
    QVERIFY(!dm.qRMLU().IsEmpty());
    QVERIFY(!dm.tblUsersLookup().CanModify());
    dm.CloseAllTables();
    QVERIFY(!dm.tblAdmin().Active() && !dm.tblUsersLookup().Active() && !dm.qRMLU().Active());
}

void tst_DataModule::missingDatabaseSaysWhatToDo_data()
{
    QTest::addColumn<QString>("folderHolds");
    QTest::addColumn<bool>("server");
    QTest::newRow("empty folder") << "" << false;
    QTest::newRow("empty database file") << "empty file" << false;
    QTest::newRow("server not answering") << "server" << true;
}

// The embedded engine's missing database is named with the way to make one;
// a server that cannot be reached is the server's message.
void tst_DataModule::missingDatabaseSaysWhatToDo()
{
    QFETCH(QString, folderHolds);
    QFETCH(bool, server);
    QTemporaryDir folder;
    if (folderHolds == QLatin1String("empty file")) {
        QFile file(sqliteDatabasePath(folder.path()));
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (server) {
        QFile ini(connectionSettingsFile(folder.path()));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // A loopback port nothing listens on.
        ini.write("[Database]\nEngine=PostgreSQL\nHost=127.0.0.1\nPort=1\nName=none\nUser=none\n");
    }
    ScriptedDialogRunner runner;
    runner.click(QStringLiteral("OK"));
    THWDataModule dm;
    if (server)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The database could not be opened")));
    dm.DataModuleCreate({QStringLiteral("HLM"), QStringLiteral("--data"), folder.path()});
    m_tdb->activate();
    QVERIFY(dm.ProblemOpeningDatabase);
    QVERIFY(!dm.DatabaseOpen());
    QCOMPARE(runner.seen().size(), 1);
    const QString said = runner.seen().first().text;
    if (server) {
        QVERIFY2(said.contains(QStringLiteral("The Hollowmere Server is either not running or incorrectly configured!")),
                 qPrintable(said));
    } else {
        QVERIFY2(said.contains(QStringLiteral("There is no Hollowmere database in ") + folder.path()), qPrintable(said));
        QVERIFY(said.contains(QStringLiteral("Run Update")));
    }
    QCOMPARE(runner.faults(), 0);
    // Looking leaves nothing behind: no database file appears.
    QCOMPARE(QFileInfo::exists(sqliteDatabasePath(folder.path())), folderHolds == QLatin1String("empty file"));
}

// --- loaders -----------------------------------------------------------------------------

void tst_DataModule::loadsEverySetting()
{
    addSettingsFixture();
    auto dm = loggedIn(m_ann);
    QVERIFY(dm);

    // Login fields.
    QCOMPARE(dm->Session.LoginUserName, QStringLiteral("Ann"));
    QCOMPARE(dm->Session.UserGUID, m_ann);
    QCOMPARE(dm->Session.LoginInits, QStringLiteral("AB"));
    QCOMPARE(dm->Session.ThisUserBranchRef, QStringLiteral("ABC"));

    // Branches.
    QCOMPARE(dm->Branch.BranchList, (QStringList{"Abbey Road", "Zeal Street"}));
    QCOMPARE(dm->Branch.BranchMnemList, (QStringList{"ABC", "DEF"}));
    QCOMPARE(dm->Branch.BranchCount, 2);
    QCOMPARE(dm->PickList(QStringLiteral("BranchMnemCombo")).DescriptionOf(QStringLiteral("DEF")),
             QStringLiteral("Zeal Street"));
    QCOMPARE(dm->Branch.ThisBranch, QStringLiteral("Abbey Road"));
    QCOMPARE(dm->Branch.ThisBranchRef, QStringLiteral("ABC"));
    QCOMPARE(dm->Branch.ThisAddress, QStringLiteral("1 Abbey Road, London"));
    QCOMPARE(dm->Branch.ThisManager, QStringLiteral("Mrs Manager"));
    QCOMPARE(dm->Branch.ThisTel, QStringLiteral("020 7946 0000"));
    QCOMPARE(dm->Branch.EMailServer, QStringLiteral("smtp.agency.test"));
    QCOMPARE(dm->Branch.SMTPPort, 587);
    QCOMPARE(dm->Branch.ThisSyncID, 7);
    QCOMPARE(dm->Branch.ThisCommissionRate, 1.5);
    QCOMPARE(dm->Branch.ThisVATRate, 20.0);
    QCOMPARE(dm->Branch.ThisBranchLatitude, 51.5);
    QCOMPARE(dm->Branch.ThisBranchLongtitude, -0.17);
    QCOMPARE(dm->Session.ValidatedEmailPassword, QStringLiteral("branch-mail-pw"));

    // Pipeline branches: "N/A" first, without a value.
    const TPickList& pl = dm->PickList(QStringLiteral("PipelineBranchCombo"));
    QCOMPARE(pl.Descriptions(), (QStringList{"N/A", "Partner"}));
    QVERIFY(pl.Item(0).Value.isNull());
    QCOMPARE(dm->PickList(QStringLiteral("PipelineMnemCombo")).Item(0).Value.toString(), QStringLiteral("PLB"));

    // Users: one name in two branches is listed once but told apart in the chosen lists.
    QCOMPARE(dm->UserList, (QStringList{"Ann", "Bob", "cara"}));
    QCOMPARE(dm->PickList(QStringLiteral("ValuerCombo")).Descriptions(), (QStringList{"", "Ann (ABC)", "Ann (DEF)"}));
    QCOMPARE(dm->PickList(QStringLiteral("AccompaneeCombo")).Descriptions(), (QStringList{"", "Ann (ABC)"}));
    QCOMPARE(dm->PickList(QStringLiteral("NegotiatorCombo")).Descriptions(),
             (QStringList{"Ann (ABC)", "Ann (DEF)", "Bob"}));
    QCOMPARE(dm->PickList(QStringLiteral("NegInitsCombo")).Descriptions(), (QStringList{"", "AB (ABC)", "AB (DEF)", "BC"}));
    QCOMPARE(dm->PickList(QStringLiteral("NegInitsCombo")).Item(1).Value.toString(), m_ann);
    QCOMPARE(dm->PickList(QStringLiteral("AllUsersImageCombo")).Count(), 4);

    // Classifications.
    QCOMPARE(int(dm->Classifications.memTblClasses.size()), 1);
    QCOMPARE(dm->Classifications.SubClassName(1, 2).toString(), QStringLiteral("Flat"));
    QVERIFY(!dm->Classifications.SubClassName(1, 9).isValid());
    QCOMPARE(dm->PickList(QStringLiteral("ClassVal01Combo")).Descriptions(), (QStringList{"bungalow", "Flat"}));
    QCOMPARE(dm->PickList(QStringLiteral("ClassVal01Combo")).Item(1).Value.toInt(), 2);
    QCOMPARE(dm->PickList(QStringLiteral("ResponseCombo")).Descriptions(), (QStringList{"Unknown", "Web"}));
    QCOMPARE(dm->PickList(QStringLiteral("ContactReasonsCombo")).Descriptions(), (QStringList{"", "Call back"}));
    QCOMPARE(dm->PickList(QStringLiteral("ContactReasonsComboRO")).Descriptions(), (QStringList{"", "Call back"}));
    QCOMPARE(dm->PickList(QStringLiteral("ContactMethodsComboRO")).Descriptions(), (QStringList{"", "Phone"}));
    QCOMPARE(dm->PickList(QStringLiteral("SCNotesWhom")).Descriptions(), QStringList{"Manager"});
    QCOMPARE(dm->PickList(QStringLiteral("SCNotesWhomRO")).Descriptions(), QStringList{"Manager"});
    QCOMPARE(dm->PickList(QStringLiteral("FSOutcome")).Descriptions(), QStringList{""});
    QCOMPARE(dm->PickList(QStringLiteral("MarketingExpensesCombo")).Item(0).Value.toString(), QStringLiteral("Boards"));
    QCOMPARE(dm->PickList(QStringLiteral("AppClassVal01Combo")).Descriptions(), QStringList{"Cash buyer"});
    QCOMPARE(dm->PickList(QStringLiteral("VendClassVal01Combo")).Descriptions(), QStringList{"Relocating"});
    QCOMPARE(dm->PickList(QStringLiteral("SalesSearchCombo")).Descriptions(), (QStringList{"East", "North"}));
    const TPickList& towns = dm->PickList(QStringLiteral("DefTownCombo"));
    QCOMPARE(towns.Descriptions(), (QStringList{"Leeds", "York"}));
    QCOMPARE(towns.Tag, 0);
    QCOMPARE(dm->PickList(QStringLiteral("DefCountyCombo")).Tag, 999);
    QCOMPARE(dm->PickList(QStringLiteral("DefCountryCombo")).Descriptions(), QStringList{"England"});
    QCOMPARE(dm->Classifications.CurrentVendorContactClassID, 4);

    // Administrator settings.
    QCOMPARE(dm->AdminSettings.CompanyName, QStringLiteral("Hollowmere Homes"));
    QCOMPARE(dm->AdminSettings.VATNo, QStringLiteral("GB123"));
    QCOMPARE(dm->AdminSettings.AutomaticReviews, (QList<int>{0, 3, 17}));
    QCOMPARE(dm->AdminSettings.TMUserName, QStringLiteral("smsuser"));
    QCOMPARE(dm->AdminSettings.TMPassword, QStringLiteral("sms-secret"));
    QCOMPARE(dm->AdminSettings.TMIP, QStringLiteral("sms.test"));
    QCOMPARE(dm->AdminSettings.TMOA, QStringLiteral("07700900000"));
    QVERIFY(dm->AdminSettings.DoSpellChecking);
    QVERIFY(dm->AdminSettings.RestrictPropAppDeletion);
    QCOMPARE(dm->AdminSettings.ProspectReviewFreq, 45);
    QCOMPARE(dm->AdminSettings.PLLBSplit, 50);
    QCOMPARE(dm->AdminSettings.LetterTop, 2.5);
    QCOMPARE(dm->AdminSettings.PrintCoyID, QStringLiteral("PRINT-ID"));
    QVERIFY(dm->AdminSettings.CanViewYTDStats); // the user's own right
    QVERIFY(dm->AdminSettings.CanRepOnOtherBranches); // the user may see other branches' properties (column default)
    QVERIFY(dm->AdminSettings.StoreMatches);
    QVERIFY(dm->AdminSettings.AMLMandatory);
    QCOMPARE(dm->AdminSettings.AFDCounty, 2);
    QCOMPARE(dm->AdminSettings.AppMinPriceTolerance, 0.9f);
    QCOMPARE(dm->AdminSettings.AppMaxPriceTolerance, 1.2f);
    QVERIFY(!dm->AdminSettings.UseWordForTemplates); // the user's template method 2
    QCOMPARE(dm->AdminSettings.HLMWebUserName, QStringLiteral("abcbranch"));
    QCOMPARE(dm->AdminSettings.HLMWebPasswordName, QStringLiteral("ftp-secret"));
    QCOMPARE(dm->AdminSettings.HLMWebIPName, QStringLiteral("ftp.test"));
    QVERIFY(!dm->AdminSettings.HLMWebDoUpload);

    // Eleven bands of this branch load as the ten lowest.
    QCOMPARE(dm->Branch.CommissionCount, 10);
    QCOMPARE(dm->Branch.Commission.first().PriceAbove, 0);
    QCOMPARE(dm->Branch.Commission.last().PriceAbove, 900000);
    QCOMPARE(dm->Branch.Commission.first().Commission, 2.0);

    QCOMPARE(dm->StatusColours.StatusColors[4], QColor(0x99, 0x66, 0x33));
    QCOMPARE(dm->StatusColours.StatusColors[1], QColor(0, 255, 0));

    // Loading again gives the same, not twice as much.
    dm->LoadBranches();
    dm->LoadUserList();
    dm->LoadClassifications();
    dm->LoadCommissionRates();
    QCOMPARE(dm->Branch.BranchCount, 2);
    QCOMPARE(dm->UserList.size(), 3);
    QCOMPARE(dm->PickList(QStringLiteral("ValuerCombo")).Count(), 3);
    QCOMPARE(int(dm->Classifications.memTblSubClasses.size()), 9);
    QCOMPARE(dm->PickList(QStringLiteral("ResponseCombo")).Count(), 2);
    QCOMPARE(dm->Branch.CommissionCount, 10);

    // The administrator always gets full property-management and pipeline access.
    QVERIFY(dm->LoadLoginUser(m_admin));
    QCOMPARE(dm->Session.PMAccess, 3);
    QCOMPARE(dm->Session.PLAccess, 2);
}

void tst_DataModule::thisBranchChoice_data()
{
    QTest::addColumn<bool>("allBranches");
    QTest::addColumn<QString>("expected");
    QTest::newRow("flagged row") << false << "ABC";
    QTest::newRow("all branches in one database: the user's branch") << true << "DEF";
}

void tst_DataModule::thisBranchChoice()
{
    QFETCH(bool, allBranches);
    QFETCH(QString, expected);
    addSettingsFixture();
    sql::exec(db(), QStringLiteral("UPDATE Admin SET AllBranchesInOneDatabase = ?"), {allBranches});
    auto dm = loggedIn(m_bob);
    QCOMPARE(dm->Branch.ThisBranchRef, expected);
    QCOMPARE(dm->Branch.CommissionCount, expected == QLatin1String("ABC") ? 10 : 1);
}

void tst_DataModule::mailLogin_data()
{
    QTest::addColumn<QString>("userEmail");
    QTest::addColumn<QString>("thisEmail");
    QTest::addColumn<QString>("mailUser");
    QTest::newRow("own address") << "ann@agency.test" << "ann@agency.test" << "annmail";
    QTest::newRow("no address") << "" << "abc@agency.test" << "abcmail";
    QTest::newRow("not an address") << "ann at home" << "abc@agency.test" << "abcmail";
}

void tst_DataModule::mailLogin()
{
    QFETCH(QString, userEmail);
    QFETCH(QString, thisEmail);
    QFETCH(QString, mailUser);
    addSettingsFixture();
    sql::exec(db(), QStringLiteral("UPDATE Users SET UserEmail = ?, ValidatedEmailUsername = ? WHERE \"GUID\" = ?"),
              {userEmail, QStringLiteral("annmail"), m_ann});
    auto dm = loggedIn(m_ann);
    QCOMPARE(dm->Branch.ThisEmail, thisEmail);
    QCOMPARE(dm->Session.ValidatedEmailUsername, mailUser);
}

void tst_DataModule::letterJustification_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("alignment");
    QTest::newRow("left") << 0 << 0;
    QTest::newRow("centre") << 1 << 1;
    QTest::newRow("justified") << 2 << 3;
    QTest::newRow("right") << 3 << 2;
    QTest::newRow("unknown") << 9 << 0;
}

void tst_DataModule::letterJustification()
{
    QFETCH(int, stored);
    QFETCH(int, alignment);
    sql::exec(db(), QStringLiteral("UPDATE Admin SET LetterJustification = ?"), {stored});
    THWDataModule dm;
    dm.LoadAdminSettings();
    QCOMPARE(dm.AdminSettings.LetterJustification, alignment);
}

void tst_DataModule::emptyDatabaseKeepsDefaults()
{
    sql::exec(db(), QStringLiteral("DELETE FROM Admin"));
    sql::exec(db(), QStringLiteral("DELETE FROM SyncOptions"));
    auto dm = loggedIn(QString());
    QCOMPARE(dm->UserList, QStringList{"Default"});
    QCOMPARE(dm->Branch.BranchCount, 0);
    QCOMPARE(dm->Branch.ThisBranchRef, QString());
    QCOMPARE(dm->Branch.CommissionCount, 0);
    QCOMPARE(dm->AdminSettings.ProspectReviewFreq, 30);
    QCOMPARE(dm->AdminSettings.DefaultFontName, QStringLiteral("Arial"));
    QCOMPARE(dm->AdminSettings.PLLBSplit, 40);
    QCOMPARE(dm->PickList(QStringLiteral("ValuerCombo")).Count(), 1);
    QCOMPARE(dm->PickList(QStringLiteral("ResponseCombo")).Descriptions(), QStringList{"Unknown"});
}

void tst_DataModule::unreachableShareIsCleared()
{
    QTemporaryDir docs;
    sql::exec(db(), QStringLiteral("UPDATE Admin SET SanDiskDir = ?, DefaultDocsDir = ?"),
              {QStringLiteral("//fileserver/photos"), docs.path()});
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    const DirChecker previous = SetNetDirChecker([released](const QString& dir) {
        if (dir.startsWith(QLatin1String("//")))
            released.wait(); // a share that does not answer
        return QFileInfo(dir).isDir();
    });
    THWDataModule dm;
    dm.LoadAdminSettings();
    release.set_value();
    SetNetDirChecker(previous);
    QCOMPARE(dm.AdminSettings.SanDiskDir, QString());
    QCOMPARE(dm.AdminSettings.DefaultDocsDir, docs.path());
}

void tst_DataModule::bannerDocument()
{
    THWDataModule dm;
    QTextDocument doc;
    QVERIFY(!dm.LoadBannerDocument(doc));
    QVERIFY(doc.isEmpty());

    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    sql::exec(db(), QStringLiteral("UPDATE Admin SET BannerMessage = ?, BannerImage = ?"),
              {QStringLiteral("Open day on Saturday"), png});
    dm.LoadAdminSettings();
    QVERIFY(dm.LoadBannerDocument(doc));
    QCOMPARE(doc.blockCount(), 2);
    QCOMPARE(doc.firstBlock().text(), QStringLiteral("Open day on Saturday"));
    QCOMPARE(doc.firstBlock().begin().fragment().charFormat().fontPointSize(), 16.0);

    sql::exec(db(), QStringLiteral("UPDATE Admin SET BannerRTF = ?"),
              {QByteArray("<p>Stored <b>banner</b></p>")});
    dm.LoadAdminSettings();
    QVERIFY(dm.LoadBannerDocument(doc));
    QCOMPARE(doc.toPlainText(), QStringLiteral("Stored banner"));
}

void tst_DataModule::removeSplashScreen()
{
    THWDataModule dm;
    dm.RemoveSplashScreen(); // none: nothing to do
    QPointer<QWidget> splash = new QWidget;
    splash->show();
    dm.SplashForm = splash;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    dm.RemoveSplashScreen();
    QVERIFY(splash.isNull());
    QVERIFY(dm.SplashForm.isNull());
    QVERIFY(!QApplication::overrideCursor());
}

QTEST_MAIN(tst_DataModule)
#include "tst_datamodule.moc"
