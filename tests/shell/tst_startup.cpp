#include "shell/data/DataModule.h"
#include "sales/api/DiaryWindow.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/net/Geocode.h"
#include "shell/main/HLMProgram.h"
#include "platform/widgets/HWMisc.h"
#include "shell/data/LoginDlgFrm.h"
#include "shell/main/Main.h"
#include "shell/main/MandatoryFrm.h"
#include "reports/api/ReportWindows.h"
#include "sales/api/SalesWindows.h"
#include "shell/common/ModuleRegistry.h"
#include "OffscreenScreen.h"
#include "ShellFixture.h"
#include "shell/main/SingleInstance.h"
#include "platform/text/SpellHighlighter.h"
#include "shell/main/SplashFrm.h"
#include "platform/db/Sql.h"
#include "shell/main/StartUp.h"
#include "schema/Triggers.h"
#include "update/UpdateConsole.h"
#include "update/UpdateRun.h"

#include <QAction>
#include <QLineEdit>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTextLayout>
#include <QtTest>
#include <algorithm>
#include <cstdio>

using namespace hlm;

namespace {

// The diary window as start-up sees it: it notes what it was asked to do.
class FakeDiary final : public QWidget, public IDiaryWindow {
public:
    explicit FakeDiary(QStringList& calls) : m_calls(calls) {}
    void ReLoadDiary() override { m_calls << QStringLiteral("ReLoadDiary"); }
    void FilterToDoTable() override { m_calls << QStringLiteral("FilterToDoTable"); }

private:
    QStringList& m_calls;
};

// The geocoding service as a fixed answer.
class FixedGeocoder final : public HttpTransport {
public:
    HttpResponse send(const HttpRequest&) override
    {
        HttpResponse r;
        r.status = 200;
        r.contentType = "application/json";
        r.body = R"([{"lat":"52.48","lon":"-1.89"}])";
        return r;
    }
};

// A new database as the Update program makes it with INSTALL.
void installDatabase(const test::TestDb& tdb)
{
    test::WriteConnectionSettings(tdb);
    UpdateOptions options;
    options.dataFolder = tdb.folder();
    options.install = true;
    FILE* quiet = std::fopen("/dev/null", "w");
    {
        UpdateConsole console(tdb.folder(), quiet);
        UpdateRun run(options, console);
        QString error;
        QVERIFY2(run.Open(error), qPrintable(error));
        run.RunUpdate();
    }
    std::fclose(quiet);
    tdb.activate();
}

// The first-run dialog filled in, the administrator's password included, and continued.
ScriptedDialogRunner::Step setUpCompany(const QString& postcode, const QString& password)
{
    return [=](QDialog& d) {
        auto& f = dynamic_cast<TMandatoryForm&>(d);
        QVERIFY(f.AsksAdministratorPassword());
        f.edCompanyName->setText(QStringLiteral("Hollowmere Homes"));
        f.edBranchName->setText(QStringLiteral("Hollowmere"));
        f.edTelNo->setText(QStringLiteral("01632 960000"));
        f.edEmail->setText(QStringLiteral("office@example.com"));
        f.edHouseNameNo->setText(QStringLiteral("12"));
        f.edStreet->setText(QStringLiteral("High Street"));
        f.edTown->setText(QStringLiteral("Hollowmere"));
        f.edPostcode->setText(postcode);
        f.edAdminPassword->setText(password);
        f.edAdminConfirm->setText(password);
        f.btnContinue->click();
    };
}

void setAdminVersion(const QString& version)
{
    TDBWithSession s;
    sql::exec(s.db(), QStringLiteral("UPDATE Admin SET Version = ? WHERE Options = 'OPTIONS'"), {version});
}

QString adminValue(const char* column)
{
    TDBWithSession s;
    return sql::scalar(s.db(), QStringLiteral("SELECT %1 FROM Admin WHERE Options = 'OPTIONS'").arg(QLatin1String(column)))
        .toString();
}

// The main window and its start-up on the test database; a stop is only recorded.
struct Program {
    THollowmere main;
    TStartUp startUp;
    int stops = 0;

    Program(const QString& folder, QStringList extra = {}, QSize screen = QSize(1280, 1024))
        : startUp(main, QStringList{QStringLiteral("HLM"), QStringLiteral("--data"), folder} + extra)
    {
        startUp.setScreenSize([screen] { return screen; });
        startUp.setStopper([this] { ++stops; });
        startUp.FormCreate();
        main.show();
        startUp.FormShow();
    }
    bool done() const { return startUp.Finished() || startUp.Stopped(); }
};

// Starts on the folder; the one message shown holds the text and the program
// ends without enabling its ribbon.
// The text of the last message expectStop saw.
QString m_lastMessage;

void expectStop(const QString& folder, const QString& text)
{
    ScriptedDialogRunner runner;
    runner.click(QStringLiteral("OK"));
    Program p(folder);
    QTRY_VERIFY_WITH_TIMEOUT(p.done(), 20000);
    QVERIFY(p.startUp.Stopped());
    QCOMPARE(p.stops, 1);
    QVERIFY(p.main.HLMClosing);
    QVERIFY(!p.main.ribbonEnabled());
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY2(runner.seen().at(0).text.simplified().contains(text.simplified()), qPrintable(runner.seen().at(0).text));
    m_lastMessage = runner.seen().at(0).text;
}

} // namespace

class TestStartUp : public QObject {
    Q_OBJECT

private slots:
    void versionGate_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("program");
        QTest::addColumn<int>("gate");
        QTest::newRow("later stored") << "5.2.0.10" << "5.2.0.9" << int(TVersionGate::LaterStored);
        QTest::newRow("earlier stored") << "5.2.0.9" << "5.2.0.10" << int(TVersionGate::Record);
        QTest::newRow("same text") << "5.2.0.9" << "5.2.0.9" << int(TVersionGate::Same);
        QTest::newRow("same number") << "5.2.00.9" << "5.2.0.9" << int(TVersionGate::Record);
        QTest::newRow("three parts") << "1.0.0" << "1.0.0.1" << int(TVersionGate::Record);
        QTest::newRow("new database") << "0.0.0.0" << "1.0.0" << int(TVersionGate::Record);
        QTest::newRow("empty") << "" << "1.0.0" << int(TVersionGate::Record);
        QTest::newRow("not numeric") << "abc" << "1.0.0" << int(TVersionGate::Record);
        QTest::newRow("minor beats build") << "1.1.0.0" << "1.0.99.999" << int(TVersionGate::LaterStored);
    }
    void versionGate()
    {
        QFETCH(QString, stored);
        QFETCH(QString, program);
        QFETCH(int, gate);
        QCOMPARE(int(CheckVersion(stored, program)), gate);
    }

    void screenGate_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("stops");
        QTest::newRow("1023 x 768") << QSize(1023, 768) << true;
        QTest::newRow("1024 x 767") << QSize(1024, 767) << true;
        QTest::newRow("1024 x 768") << QSize(1024, 768) << false;
    }
    void screenGate()
    {
        QFETCH(QSize, screen);
        QFETCH(bool, stops);
        ScriptedDialogRunner runner;
        if (stops)
            runner.click(QStringLiteral("OK"));
        THollowmere main;
        TStartUp startUp(main, {QStringLiteral("HLM")});
        int stopped = 0;
        startUp.setScreenSize([screen] { return screen; });
        startUp.setStopper([&] { ++stopped; });
        startUp.FormShow(); // phase 1 is only queued
        QCOMPARE(stopped, stops ? 1 : 0);
        QCOMPARE(main.HLMClosing, stops);
        QCOMPARE(runner.faults(), 0);
        if (stops)
            QVERIFY(runner.seen().at(0).text.contains(
                QStringLiteral("This application cannot be run on a screen resolution of less than 1024 x 768.")));
    }

    // A new installation: the company, the branch and the administrator's
    // password are asked, the administrator is logged in, and the main window
    // ends up ready with its ribbon enabled.
    void firstRunOnNewDatabase()
    {
        HLM_REQUIRE_TESTDB(tdb);
        installDatabase(tdb);
        GeocoderSettings geo;
        geo.serviceUrl = QStringLiteral("https://geo.test/search");
        geo.serviceKey = QStringLiteral("k");
        Geocoder::configure(geo, std::make_shared<FixedGeocoder>());
        {
            TDBWithSession s;
            sql::exec(s.db(), QStringLiteral("UPDATE Admin SET BannerMessage = ? WHERE Options = 'OPTIONS'"),
                      {QStringLiteral("Staff meeting on Friday")});
        }
        ScriptedDialogRunner runner;
        runner.expect(setUpCompany(QStringLiteral("hm1 1aa"), QStringLiteral("first pass")));
        Program p(tdb.folder());
        QVERIFY(!p.main.ribbonEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(p.done(), 20000);
        QVERIFY(p.startUp.Finished());
        QCOMPARE(runner.faults(), 0);
        QCOMPARE(runner.seen().size(), 1);
        QCOMPARE(runner.seen().at(0).title, QStringLiteral("Company Info"));

        QVERIFY(p.main.ribbonEnabled());
        QVERIFY(p.main.AllLoaded);
        QVERIFY(p.main.clockRunning());
        QVERIFY(!p.main.statusPanelText(3).isEmpty());
        QCOMPARE(p.main.Settings().Session.LoginUserName, QStringLiteral("Admin"));
        QCOMPARE(p.main.Settings().Session.AdminAccessRights, 2);
        QCOMPARE(p.main.ActiveSkinName, QStringLiteral("MoneyTwins"));
        QCOMPARE(p.main.Settings().Branch.ThisBranch, QStringLiteral("Hollowmere"));
        QCOMPARE(p.main.Settings().AdminSettings.CompanyName, QStringLiteral("Hollowmere Homes"));
        QCOMPARE(p.startUp.DataModule()->Branch.ThisBranchRef, QStringLiteral("HOL"));
        QCOMPARE(p.stops, 0);

        TDBWithSession s;
        QSqlQuery q = sql::exec(s.db(), QStringLiteral("SELECT Mnem, ThisBranch, Address_PostCode, Latitude, Longtitude "
                                                       "FROM Branches"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("HOL"));
        QVERIFY(q.value(1).toBool());
        QCOMPARE(q.value(2).toString(), QStringLiteral("hm1 1aa"));
        QCOMPARE(q.value(3).toDouble(), 52.48);
        QCOMPARE(q.value(4).toDouble(), -1.89);
        QVERIFY(!q.next());
        QCOMPARE(sql::scalar(s.db(), QStringLiteral("SELECT COUNT(*) FROM MaxRefs WHERE Tbl IN ('H', 'P', 'C')")).toInt(),
                 3);
        QCOMPARE(adminValue("CompanyName"), QStringLiteral("Hollowmere Homes"));
        QCOMPARE(adminValue("Version"), p.startUp.ThisVersion);

        // The administrator's banner stands behind the empty Home tab, and goes
        // when the settings are read again without it.
        auto* banner = p.main.findChild<QTextBrowser*>(QStringLiteral("BannerRTF"));
        QVERIFY(p.main.bannerVisible());
        QCOMPARE(banner->toPlainText(), QStringLiteral("Staff meeting on Friday"));
        {
            TDBWithSession s;
            sql::exec(s.db(), QStringLiteral("UPDATE Admin SET BannerMessage = NULL WHERE Options = 'OPTIONS'"));
        }
        p.startUp.DataModule()->LoadAdminSettings();
        QVERIFY(!p.main.bannerVisible());
        Geocoder::configure({});

        // Spelling comes in after the window is enabled; an editor underlines from then on.
        TSpellChecker& spell = p.startUp.DataModule()->AddictSpell();
        QTextEdit edit;
        edit.setPlainText(QStringLiteral("The hosue stands by the river"));
        QVERIFY(AttachLiveSpelling(edit.document(), &spell));
        QTRY_VERIFY_WITH_TIMEOUT(!p.startUp.DataModule()->SpellingLoading(), 20000);
        QVERIFY2(spell.Available(), qPrintable(spell.Problem()));
        QVERIFY(p.startUp.DataModule()->AddictThesaurus().Available());
        const auto hosueUnderlined = [&edit] {
            const QList<QTextLayout::FormatRange> formats = edit.document()->firstBlock().layout()->formats();
            return std::any_of(formats.cbegin(), formats.cend(), [](const QTextLayout::FormatRange& r) {
                return r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline && r.start == 4 && r.length == 5;
            });
        };
        QTRY_VERIFY(hosueUnderlined());
    }

    // Update makes a new installation; the first start asks for the
    // administrator's password once (with the company), the next one shows the login.
    void newInstallationAsksThePasswordOnce()
    {
        HLM_REQUIRE_TESTDB(tdb);
        installDatabase(tdb);
        {
            ScriptedDialogRunner runner;
            runner.expect(setUpCompany(QStringLiteral("HM1 1AA"), QStringLiteral("Adm1n pass")));
            Program p(tdb.folder());
            QTRY_VERIFY_WITH_TIMEOUT(p.done(), 20000);
            QVERIFY(p.startUp.Finished());
            QCOMPARE(runner.faults(), 0);
            QCOMPARE(runner.seen().size(), 1);
            QCOMPARE(p.main.Settings().Session.LoginUserName, QStringLiteral("Admin"));
            QVERIFY(p.main.action(QStringLiteral("aChangePassword"))->isEnabled());
        }
        ScriptedDialogRunner runner;
        runner.expect([](QDialog& d) {
            auto& login = dynamic_cast<TLoginDlg&>(d);
            login.UserName()->setText(QStringLiteral("admin"));
            QTest::keyClicks(login.Password(), QStringLiteral("Adm1n pass"));
            QTest::keyClick(login.Password(), Qt::Key_Return);
        });
        Program p(tdb.folder());
        QTRY_VERIFY_WITH_TIMEOUT(p.done(), 20000);
        QVERIFY(p.startUp.Finished());
        QCOMPARE(runner.faults(), 0);
        QCOMPARE(runner.seen().size(), 1);
        QCOMPARE(runner.seen().at(0).className, QStringLiteral("hlm::TLoginDlg"));
        QCOMPARE(p.main.Settings().Session.LoginUserName, QStringLiteral("Admin"));
    }

    // A database last used by a later release ends the program after the message,
    // and keeps its version.
    void laterDatabaseStops()
    {
        HLM_REQUIRE_TESTDB(tdb);
        installDatabase(tdb);
        setAdminVersion(QStringLiteral("99.0.0.0"));
        expectStop(tdb.folder(), LaterVersionText(QStringLiteral("99.0.0.0"), ProgramFileVersion(), QString()));
        QCOMPARE(adminValue("Version"), QStringLiteral("99.0.0.0"));
        TDBWithSession s;
        QCOMPARE(sql::scalar(s.db(), QStringLiteral("SELECT COUNT(*) FROM Branches")).toInt(), 0);
    }

    // An upgrade that stopped after dropping the capture triggers: the program
    // ends after telling the user to run Update, before anyone can change data.
    // With two branches every exchanged table counts, Clients as much as Houses;
    // INSTALL run again over such a database keeps their triggers.
    void missingCaptureTriggersStop_data()
    {
        QTest::addColumn<bool>("twoBranches");
        QTest::newRow("one branch, all dropped") << false;
        QTest::newRow("two branches, Clients dropped") << true;
    }

    void missingCaptureTriggersStop()
    {
        QFETCH(bool, twoBranches);
        HLM_REQUIRE_TESTDB(tdb);
        installDatabase(tdb);
        if (twoBranches) {
            {
                TDBWithSession s;
                test::AddBranch(s.db(), QStringLiteral("Abbey"), QStringLiteral("ABC"), true);
                test::AddBranch(s.db(), QStringLiteral("Dene"), QStringLiteral("DEF"), false);
            }
            installDatabase(tdb);
        }
        {
            TDBWithSession s;
            QVERIFY(CaptureTriggersInPlace(s.db()));
            QCOMPARE(ConfiguredCaptureTables(s.db()).contains(QStringLiteral("Clients")), twoBranches);
            if (twoBranches) {
                const Dialect& d = dialectOf(s.db());
                for (const LiveTrigger& t : d.captureTriggers(s.db())) {
                    if (t.table.compare(QLatin1String("Clients"), Qt::CaseInsensitive) == 0)
                        sql::execBatch(s.db(), d.dropCaptureTriggerSql(t));
                }
                QCOMPARE(TablesMissingCapture(s.db()), QStringList{QStringLiteral("Clients")});
            } else {
                DropAllTriggers(s.db());
                QVERIFY(!CaptureTriggersInPlace(s.db()));
            }
        }
        if (!twoBranches) {
            expectStop(tdb.folder(), CaptureTriggersMissingText(QString()));
            return;
        }
        // A named branch has its administrator: the login comes first (its
        // password chosen there), then the check stops the program.
        ScriptedDialogRunner runner;
        runner.expect([](QDialog& d) {
            auto& login = dynamic_cast<TLoginDlg&>(d);
            login.UserName()->setText(QStringLiteral("Admin"));
            login.CheckLogin();
            login.NewPassword()->setText(QStringLiteral("chosen"));
            login.ConfirmPassword()->setText(QStringLiteral("chosen"));
            login.CheckNewPassword();
        });
        runner.click(QStringLiteral("OK"));
        Program p(tdb.folder());
        QTRY_VERIFY_WITH_TIMEOUT(p.done(), 20000);
        QVERIFY(p.startUp.Stopped());
        QVERIFY(!p.main.ribbonEnabled());
        QCOMPARE(runner.faults(), 0);
        QCOMPARE(runner.seen().size(), 2);
        QVERIFY(runner.seen().at(1).text.simplified().contains(CaptureTriggersMissingText(QString()).simplified()));
    }

    // Each reason the database cannot be opened is told as itself, and only a
    // missing file sends the user to Update. A small file system of its own gives
    // the full disk and the read-only folder; where none can be mounted, the
    // read-only folder is made by its modes and the full disk is the engine's
    // own text handed to the rule.
    void openFailuresSayTheirCause_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("said");
        QTest::newRow("damaged file") << "damaged" << "is damaged and cannot be opened";
        QTest::newRow("full disk") << "full" << "is full";
        QTest::newRow("read-only folder") << "readonly" << "read-only for you";
    }

    void openFailuresSayTheirCause()
    {
        QFETCH(QString, cause);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(folder));
        const bool mounted = cause != QLatin1String("damaged")
            && QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                           QStringLiteral("size=512k"), QStringLiteral("tmpfs"), folder}) == 0;
        const auto unmount = qScopeGuard([&] {
            if (mounted)
                QProcess::execute(QStringLiteral("umount"), {folder});
        });
        const QString file = QDir(folder).filePath(QStringLiteral("Hollowmere.db"));
        if (cause == QLatin1String("damaged")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(8192, 'x'));
        } else {
            // A small database of the program's kind, written without its WAL files.
            {
                QSqlDatabase made = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("made"));
                made.setDatabaseName(file);
                QVERIFY(made.open());
                sql::exec(made, QStringLiteral("CREATE TABLE Admin (Options VARCHAR(10))"));
                made.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("made"));
        }
        if (cause == QLatin1String("full")) {
            if (!mounted) {
                QVERIFY(DatabaseOpenFailureText(folder, true, QStringLiteral("database or disk is full")).contains(said));
                return;
            }
            QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, '\0');
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        }
        if (cause == QLatin1String("readonly")) {
            if (mounted)
                QCOMPARE(QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), folder}), 0);
            else
                QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        }
        expectStop(folder, QString());
        const QString shown = m_lastMessage;
        QVERIFY2(shown.contains(said), qPrintable(shown));
        QVERIFY2(!shown.contains(QStringLiteral("Run Update")), qPrintable(shown));
        if (!mounted && cause == QLatin1String("readonly"))
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A data folder without a database: how to make one, then the end.
    void missingDatabaseStops()
    {
        QTemporaryDir empty;
        expectStop(empty.path(), NoDatabaseText(empty.path()));
    }

    // A real login: the splash shows until phase 2 ends, the hidden diary is made
    // when its subsystem is there, and the user's dashboard opens after start-up.
    void loginWithSplashDiaryAndDashboard()
    {
        HLM_REQUIRE_TESTDB(tdb);
        installDatabase(tdb);
        {
            TDBWithSession s;
            test::AddBranch(s.db(), QStringLiteral("Hollowmere"), QStringLiteral("HOL"), true);
            test::AddUser(s.db(), QStringLiteral("Sam"), QStringLiteral("HOL"), QStringLiteral("pw"),
                          {{QStringLiteral("ShowDashboard"), true}});
        }
        TStartUp* running = nullptr;
        int splashStep = -1;
        QStringList diaryCalls;
        ModuleRegistry::instance().add<TDiaryRequest>([&](const TDiaryRequest&) -> QWidget* {
            if (TSplashForm* splash = running->Splash())
                splashStep = splash->PB()->value();
            return new FakeDiary(diaryCalls);
        });
        ModuleRegistry::instance().add<TDashboardRequest>([](const TDashboardRequest&) -> QWidget* {
            auto* w = new QWidget;
            w->setObjectName(QStringLiteral("Dashboard"));
            return w;
        });
        ScriptedDialogRunner runner;
        runner.expect([](QDialog& d) {
            auto& login = static_cast<TLoginDlg&>(d);
            login.UserName()->setText(QStringLiteral("Sam"));
            login.Password()->setText(QStringLiteral("pw"));
            login.CheckLogin();
        });
        THollowmere main;
        TStartUp startUp(main, {QStringLiteral("HLM"), QStringLiteral("--data"), tdb.folder()});
        running = &startUp;
        startUp.setScreenSize([] { return QSize(1280, 1024); });
        startUp.FormCreate();
        main.show();
        startUp.FormShow();
        QTRY_VERIFY_WITH_TIMEOUT(startUp.Finished() || startUp.Stopped(), 20000);
        QVERIFY(startUp.Finished());
        QCOMPARE(runner.faults(), 0);
        QCOMPARE(main.Settings().Session.LoginUserName, QStringLiteral("Sam"));
        QCOMPARE(splashStep, 11); // checkpoints 1-4 of the login and the seven of phase 1
        QVERIFY(!startUp.Splash());
        QVERIFY(main.DiaryForm());
        QCOMPARE(diaryCalls, (QStringList{"ReLoadDiary", "FilterToDoTable"}));
        QTRY_COMPARE(main.documentCount(), 1);
        QCOMPARE(main.activeDocument()->objectName(), QStringLiteral("Dashboard"));
        QVERIFY(!startUp.DataModule()->Session.ShowDashboard);
        QVERIFY(!main.action(QStringLiteral("btnBug"))->isVisible());
        ModuleRegistry::instance().remove<TDiaryRequest>();
        ModuleRegistry::instance().remove<TDashboardRequest>();
    }

    // Start-up reads through the data module's own connection: the program opens
    // one connection on its way to the enabled window, on either engine.
    void startUpOnOneConnection()
    {
        HLM_REQUIRE_TESTDB(tdb);
        installDatabase(tdb);
        {
            TDBWithSession s;
            test::AddBranch(s.db(), QStringLiteral("Hollowmere"), QStringLiteral("HOL"), true);
        }
        TDBWithSession::clearPool();
        const QStringList before = QSqlDatabase::connectionNames();
        // A named branch without users gets its administrator, who chooses a
        // password at the login.
        ScriptedDialogRunner runner;
        runner.expect([](QDialog& d) {
            auto& login = dynamic_cast<TLoginDlg&>(d);
            login.UserName()->setText(QStringLiteral("Admin"));
            login.CheckLogin();
            QVERIFY(login.NewPassword()->isVisible());
            login.NewPassword()->setText(QStringLiteral("chosen"));
            login.ConfirmPassword()->setText(QStringLiteral("chosen"));
            login.CheckNewPassword();
        });
        Program p(tdb.folder());
        QTRY_VERIFY_WITH_TIMEOUT(p.done(), 20000);
        QVERIFY(p.startUp.Finished());
        QCOMPARE(runner.faults(), 0);
        QCOMPARE(p.main.Settings().Session.LoginUserName, QStringLiteral("Admin"));
        QVERIFY(p.main.ribbonEnabled());
        QStringList opened = QSqlDatabase::connectionNames();
        for (const QString& name : before)
            opened.removeAll(name);
        // The single-login lock holds a connection of its own where the engine
        // locks through one (PostgreSQL), for the program's whole run.
        opened.removeIf([](const QString& name) { return name.startsWith(QStringLiteral("loginlock")); });
        // The data module's own, and the pooled session the login dialog checks
        // the password through.
        QCOMPARE(opened.size(), 2);
    }

    // A second copy for the same user shows the message and ends, before any window.
    void secondCopyEnds()
    {
        QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        auto first = std::make_unique<TSingleInstance>(QStringLiteral("HollowmereIsRunning"), runtime.path());
        QVERIFY(first->tryLock());

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--second-copy")});
        QVERIFY(p.waitForFinished(30000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(out.startsWith(QStringLiteral("Error|")), qPrintable(out));
        QVERIFY(out.contains(QStringLiteral("Hollowmere is already running on this computer!")));
        QVERIFY(out.contains(QStringLiteral("dialogs 1")));

        // Once the first copy has gone, the next one may start.
        TSingleInstance next(QStringLiteral("HollowmereIsRunning"), runtime.path());
        QVERIFY(!next.tryLock());
        first.reset();
        QVERIFY(next.tryLock());
    }
};

// The program's own start with the message answered; prints what was shown.
static int runSecondCopy(int argc, char** argv)
{
    ScriptedDialogRunner runner;
    runner.click(QStringLiteral("OK"));
    const int code = HLMProgramMain(argc, argv);
    for (const auto& seen : runner.seen())
        std::printf("%s|%s\n", qPrintable(seen.title), qPrintable(seen.text.simplified()));
    std::printf("dialogs %d\n", int(runner.seen().size()));
    return code;
}

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--second-copy") == 0)
            return runSecondCopy(argc, argv);
    }
    test::UseLargeOffscreenScreen();
    QApplication app(argc, argv);
    TestStartUp t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_startup.moc"
