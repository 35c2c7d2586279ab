#pragma once

#include "AddressRules.h"

#include <QDialog>
#include <QString>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QStandardItemModel;
class QSortFilterProxyModel;
class QTableView;
class QToolButton;

namespace hlm {

class TDataSet;
class TPickList;

// Whether the postcode look-up kit answered at start-up, and the machine's
// country ("UK" for the United Kingdom): start-up sets them once.
void SetAddressEntryEnvironment(bool pcPlusInstalled, const QString& localeCountry);
bool PCPlusInstalled();
QString AddressLocaleCountry();

// What the address dialog needs of the program.
struct TAddressFormSettings {
    bool KitPresent = false;
    int AFDCounty = 0;
    int AdminAccessRights = 0;
    QString LocaleCountry;
    bool ValidatePostcode = false;
    // The shared default towns, counties and countries (Tag: the default's
    // position, 999 for none); a new default is added to them.
    TPickList* Towns = nullptr;
    TPickList* Counties = nullptr;
    TPickList* Countries = nullptr;
    // Stores a new default (1 town, 2 county, 3 country); errors reach the button.
    std::function<void(int addressType, const QString& text)> StoreDefault;
    AFDCall Call = DefaultAFDCall();
};

// The settings from the data module and start-up.
TAddressFormSettings AddressFormSettingsFromProgram();

// An empty town, county or country takes its list's default; an empty
// country without a default takes the machine's country.
TAddressParts WithAddressDefaults(TAddressParts parts, const TAddressFormSettings& settings);

// The address dialog's own help topic, opened by F1.
inline constexpr int AddressFormHelpContext = 1694;

// "Enter Address": edits the split address, finds addresses through the
// look-up kit, checks British postcodes on saving.
class TAddressForm : public QDialog {
    Q_OBJECT

public:
    TAddressForm(QWidget* owner, TAddressFormSettings settings);

    void setAddress(const TAddressParts& parts); // fills the edits and clears Changed
    TAddressParts address() const;

    bool Changed = false;
    bool Searching = false;

    QLineEdit* edHouseNameNo = nullptr;
    QLineEdit* edStreet = nullptr;
    QLineEdit* edLine1 = nullptr;
    QLineEdit* edLine2 = nullptr;
    QComboBox* cbTown = nullptr;
    QComboBox* cbCounty = nullptr;
    QLineEdit* edPostCode = nullptr;
    QComboBox* cbCountry = nullptr;
    QComboBox* cbSearchType = nullptr;
    QLineEdit* edPostCodeFind = nullptr;
    QAction* aSearch = nullptr;
    QAction* aClear = nullptr;
    QAction* aSave = nullptr;
    QLabel* ResultMessage = nullptr;
    QTableView* gAddress = nullptr;
    QToolButton* btnAddTown = nullptr;
    QToolButton* btnAddCounty = nullptr;
    QToolButton* btnAddCountry = nullptr;

    // The results (ID, Address, Postcode, Key), sorted by Address.
    int resultCount() const;
    QString resultAddress(int row) const;
    bool postcodeColumnShown() const;

    void Search();
    void ClearAddress();
    // Runs the save checks; true when the dialog closed with OK.
    bool Save();
    void updateActions();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void wireTyping(QLineEdit* edit);
    void findTextChanged(const QString& text);
    void chooseResult(int row);
    void fillEdits(const TAddressParts& parts);
    void addDefault(QComboBox* combo, TPickList* list, int addressType);
    bool canAddDefault(QComboBox* combo, bool country) const;
    void showKitError(int code);

    TAddressFormSettings m_settings;
    QStandardItemModel* m_memTbl = nullptr;
    QSortFilterProxyModel* m_sorted = nullptr;
    bool m_filling = false;
    bool m_fieldSearch = false;
};

// Edits the address of the dataset's current row: the split columns and the
// named free-text address column, rebuilt from them. True when saved.
bool EditAddressDlg(QWidget* owner, TDataSet& dataset, const QString& addressColumn);
bool EditAddressDlg(QWidget* owner, TDataSet& dataset, const QString& addressColumn,
                    const TAddressFormSettings& settings);

} // namespace hlm
