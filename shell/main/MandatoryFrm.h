#pragma once

#include "Unit.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QString>

class QLineEdit;
class QPushButton;

namespace hlm {

class THWDataModule;

// What the first-run dialog asks of a new installation.
struct TCompanyInfo {
    QString CompanyName;
    QString BranchName;
    QString TelNo;
    QString FaxNo;
    QString Email;
    QString HouseNameNo;
    QString Street;
    QString Line1; // "Additional"
    QString Line2; // "Locality"
    QString Town;
    QString County;
    QString Postcode;
    QString Country;
};

// The first failing check's message, in the order the dialog checks them;
// empty when the entries are complete.
QString ValidateCompanyInfo(const TCompanyInfo& info);
// The branch mnemonic: the first three characters of the name in upper case.
QString BranchMnemFromName(const QString& branchName);
// The address as one text, lines ended by CR LF: a house number starting with
// 1-9 shares its line with the street; the country only when it is neither UK
// nor United Kingdom.
QString BuildBranchAddress(const TCompanyInfo& info);

// True when no branch has a name: the installation still needs its first branch.
bool NeedsFirstRunSetup(QSqlDatabase& db);
// The writes of the first-run set-up, each inside the caller's unit of work.
// The first branch as this branch: the first unnamed row, else a new one;
// coordinates only when both are given. Returns the branch's mnemonic.
QString SaveFirstBranch(db::Unit& unit, const TCompanyInfo& info, const QString& latitude,
                        const QString& longitude);
// The company name in the settings row.
void SaveCompanyName(db::Unit& unit, const QString& companyName);
// The whole set-up: the branch, the reference counters seeded for its mnemonic,
// the company name and the branch's administrator "Admin" with the password
// of that stored form (see AddBranchAdministrator). Returns the mnemonic;
// adminGUID receives the administrator's key. The caller commits the unit, so
// an installation is either set up completely or not at all.
QString SaveFirstRun(db::Unit& unit, const TCompanyInfo& info, const QString& latitude, const QString& longitude,
                     const QString& adminPasswordHash = {}, QString* adminGUID = nullptr);

// The first-run dialog "Company Info": the company and its first branch. It
// closes, by any means, only once the entries are complete.
class TMandatoryForm : public QDialog {
    Q_OBJECT

public:
    // localeCountry: the country the Country edit starts with.
    explicit TMandatoryForm(QWidget* owner, const QString& localeCountry = {});

    TCompanyInfo Info() const;
    // Adds the administrator's password, typed twice, to what the dialog asks.
    void AskAdministratorPassword();
    bool AsksAdministratorPassword() const { return edAdminPassword != nullptr; }
    QString AdministratorPassword() const;
    // The validation run before every close; false keeps the dialog open.
    bool FormCloseQuery();
    void done(int result) override;

    QLineEdit* edCompanyName = nullptr;
    QLineEdit* edBranchName = nullptr;
    QLineEdit* edTelNo = nullptr;
    QLineEdit* edFaxNo = nullptr;
    QLineEdit* edEmail = nullptr;
    QLineEdit* edHouseNameNo = nullptr;
    QLineEdit* edStreet = nullptr;
    QLineEdit* edLine1 = nullptr;
    QLineEdit* edLine2 = nullptr;
    QLineEdit* edTown = nullptr;
    QLineEdit* edCounty = nullptr;
    QLineEdit* edPostcode = nullptr;
    QLineEdit* edCountry = nullptr;
    QLineEdit* edAdminPassword = nullptr;
    QLineEdit* edAdminConfirm = nullptr;
    QPushButton* btnContinue = nullptr;
    QPushButton* btnHelp = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};

// The start-up step for a new installation: asks for the company and the first
// branch and, when the installation names no first password
// (InitialAdminPassword), the password of the branch's administrator "Admin";
// writes them with the reference counters for the branch in one transaction and
// reloads the settings. Returns the administrator's key when the set-up made
// the administrator, so start-up logs in as it; empty otherwise. A failed write
// is shown and leaves the installation as it was, to be set up at the next
// start. Never stops the program.
QString FirstRunSetup(QWidget* owner, THWDataModule& dm, const QString& localeCountry);

} // namespace hlm
