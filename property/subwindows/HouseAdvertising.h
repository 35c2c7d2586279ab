#pragma once

#include "property/subwindows/AdvertRules.h"
#include "property/HouseRowForm.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QTextEdit;
class QToolButton;

namespace hlm {

class TPropertyTextEdit;
class TPropertyTextEditors;

// "Advertising": how one property is marketed: the advert and web addresses,
// web and marketing switches, the portals it goes to, the details PDF for the
// portals, the advert text within its length, the accommodation, the display
// board, key features, online documents and, for lettings, the tenancy fees.
// Saving logs board, web and marketing changes in the property's history,
// records board changes and copies the chosen PDF for the portals, all with
// the row in one transaction.
class THouseAdvertisingForm : public THouseRowForm {
    Q_OBJECT
public:
    THouseAdvertisingForm(QWidget* owner, QWidget* HForm, const QString& HGUID, bool UseArch, THWDataModule& dm);
    ~THouseAdvertisingForm() override;

    // The formatted-text editors, with the one last used (ActiveMemo).
    TPropertyTextEditors* TextEditors = nullptr;
    QString DefTenancyTemplate;
    QList<TPortalChoice> Portals;

    QTabWidget* PageControl = nullptr;
    QWidget *tabGeneral = nullptr, *tabAccommodation = nullptr, *tabBoard = nullptr, *tabKeyFeatures = nullptr,
            *tabDocuments = nullptr, *tabTenancyFees = nullptr;
    QGroupBox* AdTextGroup = nullptr;
    QPlainTextEdit* edAdvertisement = nullptr;
    QPlainTextEdit* edTenancyFees = nullptr;
    QAbstractButton* cbAvailOnWeb = nullptr;
    QToolButton* btnPortalsUsed = nullptr;
    QMenu* PortalsMenu = nullptr;
    QComboBox* cbPropertyPDF = nullptr;
    TPropertyTextEdit* edAccommodation = nullptr;
    TPropertyTextEdit* edWCBullets = nullptr;
    QAction *aViewPDF = nullptr, *aInsertTenancyTemplate = nullptr;

    void AdTextChanged();
    void InsertEntry(const QString& name);
    void updateActions() override;

protected:
    // Posts the row with what it derives and logs, in one transaction.
    bool postRow() override;
    void rowReloaded() override;

private:
    void FormCreate();
    void buildLayout();
    QWidget* buildGeneral();
    QWidget* richPage(const QString& caption, TPropertyTextEdit*& edit, const QString& field);
    void portalToggled();
    void showPortals();
    void ViewPDF();
    void InsertTenancyTemplate();

    std::unique_ptr<TQuery> m_qPDFTemplates;
    bool m_loading = false;
};

} // namespace hlm
