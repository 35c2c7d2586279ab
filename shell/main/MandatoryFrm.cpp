/*
 * Sets up a new installation: asks for the company and its first branch, checks the entries and
 * writes them to the database. FirstRunSetup drives it: it tests whether a set-up is needed, runs
 * TMandatoryForm, looks up coordinates, then calls SaveFirstRun inside one unit of work and
 * commits it. The data module is changed only after that commit, and then reloaded. The checks and
 * the writes are free functions that take a TCompanyInfo, so they work without the dialog.
 */
#include "MandatoryFrm.h"

#include "ChangePasswordDlg.h"
#include "ColumnWidths.h"
#include "DataModule.h"
#include "DefaultUsers.h"
#include "DialogRunner.h"
#include "Geocode.h"
#include "Guid.h"
#include "HWMisc.h"
#include "InstallSettings.h"
#include "LoginRules.h"
#include "PasswordHash.h"
#include "RefNumbers.h"
#include "Sql.h"
#include "TDBWithSession.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace hlm {

namespace {

constexpr int HelpContextMandatory = 2299;

const QString CRLF = QStringLiteral("\r\n");

// Stricter than QChar::isLetter, which also accepts accented and non-Latin letters; the mnemonic
// is limited to A-Z.
bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

} // namespace

// Checks stop at the first problem, so the user sees one message at a time. Fax number, Line1,
// Line2, county and country may stay empty, as nothing here tests them.
QString ValidateCompanyInfo(const TCompanyInfo& info)
{
    if (info.CompanyName.trimmed().isEmpty())
        return QStringLiteral("Please enter your company name");
    if (info.BranchName.trimmed().size() < 3)
        return QStringLiteral("Please enter your branch name");
    // The mnemonic is made of these three characters, exactly as typed.
    for (int i = 0; i < 3; ++i) {
        // The test reads the untrimmed name because BranchMnemFromName takes its characters from
        // there too. So " Leeds" passes the length check above but fails here on its leading
        // space, and "St Albans" fails on the space in third place.
        if (i >= info.BranchName.size() || !isAsciiLetter(info.BranchName.at(i)))
            return QStringLiteral("The first three letters of the branch name must be alphabetic");
    }
    if (info.HouseNameNo.trimmed().isEmpty() || info.Street.trimmed().isEmpty() || info.Town.trimmed().isEmpty()
        || info.Postcode.trimmed().isEmpty())
        return QStringLiteral("Please enter your address");
    if (info.TelNo.trimmed().isEmpty())
        return QStringLiteral("Please enter your telephone number");
    if (info.Email.trimmed().isEmpty())
        return QStringLiteral("Please enter your email address");
    return {};
}

// Expects a name that ValidateCompanyInfo accepted: "Leeds" gives "LEE". With plain ASCII letters
// the upper-case form keeps its three characters, whereas a letter such as ß would grow to SS.
QString BranchMnemFromName(const QString& branchName)
{
    return branchName.left(3).toUpper();
}

QString BuildBranchAddress(const TCompanyInfo& info)
{
    QString text;
    const QString houseNo = info.HouseNameNo.trimmed();
    if (!houseNo.isEmpty()) {
        const QChar first = houseNo.at(0);
        // Only the first character decides: "12" and "High Street" give "12 High Street" on one
        // line, while "Rose Cottage" gets a line of its own above the street.
        const bool number = first >= QLatin1Char('1') && first <= QLatin1Char('9');
        text += houseNo + (number ? QStringLiteral(" ") : CRLF);
    }
    // Blank parts are left out altogether, so the address has no empty lines.
    for (const QString& line : {info.Street, info.Line1, info.Line2, info.Town, info.County, info.Postcode}) {
        if (!line.trimmed().isEmpty())
            text += line.trimmed() + CRLF;
    }
    const QString country = info.Country.trimmed();
    // Compared in upper case after trimming, so "uk" and " United Kingdom " are left out as well.
    const QString upper = country.toUpper();
    if (!country.isEmpty() && upper != QLatin1String("UK") && upper != QLatin1String("UNITED KINGDOM"))
        text += country + CRLF;
    return text;
}

// Counts the branches that have a name; rows whose name is null or only spaces do not count. An
// empty table therefore needs the set-up just as one with an unnamed row does.
bool NeedsFirstRunSetup(QSqlDatabase& db)
{
    return sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Branches WHERE BranchName IS NOT NULL "
                                          "AND TRIM(BranchName) <> ''"))
               .toInt()
        == 0;
}

// Builds one list of column values and uses it for either an UPDATE or an INSERT. The row is
// picked without looking at its name, so callers must first have NeedsFirstRunSetup confirm that
// no branch is named; otherwise a configured branch could be overwritten.
QString SaveFirstBranch(db::Unit& unit, const TCompanyInfo& info, const QString& latitude, const QString& longitude)
{
    QSqlDatabase& db = unit.db();
    const QString mnem = BranchMnemFromName(info.BranchName);
    QVariantMap values{
        {QStringLiteral("ThisBranch"), true},
        {QStringLiteral("BranchName"), info.BranchName},
        {QStringLiteral("Mnem"), mnem},
        {QStringLiteral("Address_HouseNo"), info.HouseNameNo.trimmed()},
        {QStringLiteral("Address_Street"), info.Street.trimmed()},
        {QStringLiteral("Address_Line1"), info.Line1.trimmed()},
        {QStringLiteral("Address_Line2"), info.Line2.trimmed()},
        {QStringLiteral("Address_Town"), info.Town.trimmed()},
        {QStringLiteral("Address_County"), info.County.trimmed()},
        {QStringLiteral("Address_PostCode"), info.Postcode.trimmed()},
        {QStringLiteral("Address_Country"), info.Country.trimmed()},
        {QStringLiteral("BranchAddress"), BuildBranchAddress(info)},
        {QStringLiteral("BranchTel"), info.TelNo},
        {QStringLiteral("BranchFax"), info.FaxNo},
        {QStringLiteral("BranchEmail"), info.Email},
    };
    bool latOk = false, lngOk = false;
    const double lat = latitude.toDouble(&latOk);
    const double lng = longitude.toDouble(&lngOk);
    if (latOk && lngOk && latitude != QLatin1String("0") && longitude != QLatin1String("0")) {
        values.insert(QStringLiteral("Latitude"), lat);
        values.insert(QStringLiteral("Longtitude"), lng);
    }

    const QVariant existing = sql::scalar(db, QStringLiteral("SELECT \"GUID\" FROM Branches ORDER BY \"GUID\" LIMIT 1"));
    QStringList columns;
    QVariantList params;
    // Columns and parameters are filled in the same pass, so the n-th placeholder matches the n-th
    // column. Only these fixed column names go into the SQL text; what the user typed is always
    // bound.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        columns << it.key();
        params << it.value();
    }
    if (existing.isValid() && !existing.isNull()) {
        QStringList sets;
        for (const QString& c : std::as_const(columns))
            sets << c + QStringLiteral(" = ?");
        // The key goes in last because its placeholder, in the WHERE clause, follows all those of
        // the SET list.
        params << existing;
        sql::exec(db,
                  QStringLiteral("UPDATE Branches SET %1 WHERE \"GUID\" = ?").arg(sets.join(QStringLiteral(", "))),
                  params);
    } else {
        // A new branch row is this branch and receives no properties.
        columns << QStringLiteral("\"GUID\"") << QStringLiteral("ReceiveProps");
        // Added in the same order as the two columns above. The placeholders are counted after
        // this: 15 values and these two make 17, or 19 with coordinates.
        params << NewGuid() << false;
        sql::exec(db,
                  QStringLiteral("INSERT INTO Branches (%1) VALUES (%2)")
                      .arg(columns.join(QStringLiteral(", ")), sql::placeholders(int(params.size()))),
                  params);
    }
    return mnem;
}

// This is an UPDATE only, so the settings row must already exist; without it the statement changes
// no row.
void SaveCompanyName(db::Unit& unit, const QString& companyName)
{
    sql::exec(unit.db(), QStringLiteral("UPDATE Admin SET CompanyName = ? WHERE Options = ?"),
              {companyName, QStringLiteral("OPTIONS")});
}

QString SaveFirstRun(db::Unit& unit, const TCompanyInfo& info, const QString& latitude, const QString& longitude,
                     const QString& adminPasswordHash, QString* adminGUID)
{
    // The branch comes first because its mnemonic is needed for the reference counters and for the
    // administrator.
    const QString mnem = SaveFirstBranch(unit, info, latitude, longitude);
    UpdateMaxRefs(unit, mnem);
    SaveCompanyName(unit, info.CompanyName);
    const QString admin = AddBranchAdministrator(unit.db(), mnem, adminPasswordHash);
    // Filled in before the caller commits, so the key may be used only once the commit has
    // succeeded.
    if (adminGUID)
        *adminGUID = admin;
    return mnem;
}

// --- the dialog ------------------------------------------------------------------------

TMandatoryForm::TMandatoryForm(QWidget* owner, const QString& localeCountry)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("MandatoryForm"));
    setWindowTitle(QStringLiteral("Company Info"));
    setProperty("HelpContext", HelpContextMandatory);

    auto* form = new QFormLayout;
    // Each entry holds what the column it goes into holds.
    const struct {
        QLineEdit** edit;
        const char* name;
        const char* caption;
        const char* table;
        const char* column;
        int help;
    } entries[] = {
        {&edCompanyName, "edCompanyName", "Company Name", "Admin", "CompanyName", 2023},
        {&edBranchName, "edBranchName", "Branch Name", "Branches", "BranchName", 2024},
        {&edTelNo, "edTelNo", "Telephone No", "Branches", "BranchTel", 2026},
        {&edFaxNo, "edFaxNo", "Fax No", "Branches", "BranchFax", 2027},
        {&edEmail, "edEmail", "Email", "Branches", "BranchEmail", 2028},
        {&edHouseNameNo, "edHouseNameNo", "House Name/No", "Branches", "Address_HouseNo", 1252},
        {&edStreet, "edStreet", "Street", "Branches", "Address_Street", 1253},
        {&edLine1, "edLine1", "Additional", "Branches", "Address_Line1", 1254},
        {&edLine2, "edLine2", "Locality", "Branches", "Address_Line2", 1255},
        {&edTown, "edTown", "Town", "Branches", "Address_Town", 1256},
        {&edCounty, "edCounty", "County", "Branches", "Address_County", 1257},
        {&edPostcode, "edPostcode", "Postcode", "Branches", "Address_PostCode", 1258},
        {&edCountry, "edCountry", "Country", "Branches", "Address_Country", 1259},
    };
    for (const auto& entry : entries) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(entry.name));
        // Ties the edit to its column's size, so an entry that is too long is held back here and
        // not met first when the data is written.
        LimitToColumn(e, QLatin1String(entry.table), QLatin1String(entry.column));
        e->setProperty("HelpContext", entry.help);
        form->addRow(QLatin1String(entry.caption), e);
        *entry.edit = e;
    }
    edCountry->setText(localeCountry);

    btnHelp = new QPushButton(QStringLiteral("Help"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    // Without this a focused Help button would take the Enter key, which is meant for Continue.
    btnHelp->setAutoDefault(false);
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelpContext(HelpContextMandatory); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, btnHelp, &QPushButton::click);

    btnContinue = new QPushButton(QStringLiteral("Continue"), this);
    btnContinue->setObjectName(QStringLiteral("btnContinue"));
    btnContinue->setDefault(true);
    btnContinue->setProperty("HelpContext", 2029);
    // accept() ends in the overridden done(), so this button goes through the same validation as
    // every other way of closing.
    connect(btnContinue, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    buttons->addWidget(btnContinue);

    auto* box = new QVBoxLayout(this);
    box->addLayout(form);
    box->addLayout(buttons);
    setMinimumWidth(420);
}

void TMandatoryForm::showEvent(QShowEvent* e)
{
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; the dialog then stays where the user put it.
    if (!e->spontaneous()) {
        // Placed once its layout has given it its size: over the main window
        // when that is shown, otherwise in the middle of the screen.
        adjustSize();
        CentreFormOnControl(this, parentWidget());
    }
    QDialog::showEvent(e);
}

// Must be called before the dialog runs. The edits exist only after this call, and their presence
// is what AsksAdministratorPassword and FormCloseQuery test. A second call does nothing, so the
// rows are not added twice.
void TMandatoryForm::AskAdministratorPassword()
{
    if (edAdminPassword)
        return;
    auto* form = findChild<QFormLayout*>();
    edAdminPassword = AddPasswordRow(form, "edAdminPassword", QStringLiteral("Administrator Password"));
    edAdminConfirm = AddPasswordRow(form, "edAdminConfirm", QStringLiteral("Confirm Password"));
    edAdminPassword->setToolTip(QStringLiteral("The password of the user Admin, who sets up the other users"));
}

QString TMandatoryForm::AdministratorPassword() const
{
    return edAdminPassword ? edAdminPassword->text() : QString();
}

// The values are matched to the fields of TCompanyInfo by position alone. As all of them are
// strings, a changed order would still compile and put entries into the wrong columns, so the two
// lists must be kept in step.
TCompanyInfo TMandatoryForm::Info() const
{
    return {edCompanyName->text(), edBranchName->text(), edTelNo->text(), edFaxNo->text(), edEmail->text(),
            edHouseNameNo->text(), edStreet->text(), edLine1->text(), edLine2->text(), edTown->text(),
            edCounty->text(), edPostcode->text(), edCountry->text()};
}

// The password is looked at only when the other entries are complete and the dialog asks for one.
// A problem is announced here with a beep and a message, so callers only need the result.
bool TMandatoryForm::FormCloseQuery()
{
    QString problem = ValidateCompanyInfo(Info());
    if (problem.isEmpty() && edAdminPassword)
        problem = NewPasswordProblem(edAdminPassword->text(), edAdminConfirm->text());
    if (problem.isEmpty())
        return true;
    QApplication::beep();
    ShowMessageDlg(this, problem, mtError, {mbOK});
    return false;
}

// Escape and the close box arrive here through reject(), so they too are validated. The requested
// result is ignored: the dialog either stays open or closes as Accepted, which is why
// FirstRunSetup does not look at a result from RunModal.
void TMandatoryForm::done(int)
{
    // Every way of closing counts as Continue: there is no way round the entries.
    if (FormCloseQuery())
        QDialog::done(QDialog::Accepted);
}

// --- the start-up step -----------------------------------------------------------------

QString FirstRunSetup(QWidget* owner, THWDataModule& dm, const QString& localeCountry)
{
    TMandatoryForm form(owner, localeCountry);
    QString firstPassword;
    {
        // The session lives only in this block, so it is closed before the dialog opens and is not
        // held while the user types.
        TDBWithSession s;
        if (!NeedsFirstRunSetup(s.db())) {
            // Another machine named the branch meanwhile.
            if (dm.Branch.ThisBranch.isEmpty()) {
                dm.RemoveSplashScreen();
                QApplication::beep();
                ShowMessageDlg(owner,
                               QStringLiteral("Please access Admin>Secure Admin to configure your branch before "
                                              "adding any applicants or properties"),
                               mtWarning, {mbOK});
            }
            return {};
        }
        // No password is built in: the installation may name the first one,
        // otherwise the one who sets the installation up chooses it here.
        firstPassword = InstallSettings(dm.DataFolder).value(FirstAdminPasswordSetting);
        // The dialog asks for a password only when the installation names none and there are no
        // login users yet. If users exist and no password is named, firstPassword stays empty and
        // an empty hash is passed on further down.
        if (firstPassword.isEmpty() && LoginUserCount(s.db()) == 0)
            form.AskAdministratorPassword();
    }
    // The splash screen goes first so that it cannot cover the dialog.
    dm.RemoveSplashScreen();
    RunModal(form);
    const TCompanyInfo info = form.Info();
    if (!ValidateCompanyInfo(info).isEmpty())
        return {}; // only a runner that bypasses the dialog's own close gets here
    if (form.AsksAdministratorPassword()) {
        if (!NewPasswordProblem(form.AdministratorPassword(), form.edAdminConfirm->text()).isEmpty())
            return {};
        firstPassword = form.AdministratorPassword();
    }

    QString latitude, longitude;
    // Done before the unit of work opens, so the transaction does not stay open during the lookup.
    // Both texts start empty, and SaveFirstBranch copes with them staying so.
    GetPostcodeLatLong(info.Postcode.trimmed(), info.Country.trimmed(), latitude, longitude);

    QString admin;
    try {
        db::Unit unit;
        const QString mnem = SaveFirstRun(unit, info, latitude, longitude,
                                          firstPassword.isEmpty() ? QString() : HashPassword(firstPassword), &admin);
        // All writes take effect here. The branch reference is set and the installation's password
        // removed only afterwards, so after a failed write that password is still there for the
        // next attempt.
        unit.commit();
        dm.Branch.ThisBranchRef = mnem;
        // The installation's first password serves once.
        InstallSettings(dm.DataFolder).remove(FirstAdminPasswordSetting);
    } catch (const DbError& e) {
        ShowMessageDlg(owner, e.message(), mtError, {mbOK});
        return {};
    }
    // The data module still holds what it read before the set-up, so branches and settings are
    // loaded again to include the new rows.
    dm.LoadBranches();
    dm.LoadPipelineBranches();
    dm.LoadAdminSettings();
    // Logged in as the administrator only when its password was just chosen.
    return form.AsksAdministratorPassword() ? admin : QString();
}

} // namespace hlm
