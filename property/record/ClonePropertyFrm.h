#pragma once

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace hlm {

class TFieldLinks;
class TMemTable;
class TPickList;

// How a copy of a property is to differ from it: address, sale or rent,
// asking price, vendor, and whether the pictures go with it. The caller fills
// memTblAddress (and the vendor's address block) first and reads them back
// after "Save".
class TClonePropertyForm : public QDialog {
    Q_OBJECT
public:
    // saleTypes: the shared sale/rent pick list.
    TClonePropertyForm(QWidget* owner, const TPickList& saleTypes);
    ~TClonePropertyForm() override;

    // HouseAddress, the split address columns, SaleTypeInt, AskPrice,
    // ClientGUID, and the source's OrigAddress, OrigSaleTypeInt, OrigClientGUID.
    TMemTable& memTblAddress() { return *m_memTblAddress; }
    // Shows the current row in the editors again (after the caller filled it).
    void Reload();

    // The copy differs from its source in address, sale type or vendor.
    bool CanSave() const;
    void updateActions();
    // The address entry dialog on the copy's address.
    void EditAddress();
    // The client window, to choose the copy's vendor among the existing clients.
    void ChooseVendor();

    QPlainTextEdit* edAddress = nullptr;
    QToolButton* btnAddress = nullptr;
    QPlainTextEdit* edNewVendor = nullptr;
    QToolButton* btnNewVendor = nullptr;
    QComboBox* cbSaleType = nullptr;
    QLabel* lblAskPrice = nullptr;
    QLineEdit* edAskPrice = nullptr;
    QCheckBox* cbIncludeImages = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnHelp = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<TMemTable> m_memTblAddress;
    std::unique_ptr<TFieldLinks> m_links;
};

// Whether a copy with these values would differ from its source.
bool CloneDiffers(const QString& address, const QString& origAddress, int saleType, int origSaleType,
                  const QString& clientGUID, const QString& origClientGUID);

} // namespace hlm
