#pragma once

#include "platform/widgets/Grid.h"
#include "shell/record/HouseFilter.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace hlm {

class FilterEditor;
class THWDataModule;

// What the filter window offers to choose from and starts with.
struct THouseFilterContext {
    QList<TFilterClass> classes;
    QList<QPair<QString, QString>> branches;    // (mnemonic, text)
    QList<QPair<QString, QString>> negotiators; // (user GUID, initials)
    QString thisBranchRef;
    bool canRepOnOtherBranches = false;
    QString loginGUID; // also the owner of the saved filters

    // From the data module's settings and pick lists.
    static THouseFilterContext FromDataModule(const THWDataModule& dm);
};

// The filter window four lists put in front of their grids: a "Standard" page of
// fixed criteria and an "Advanced" page holding the shared filter editor, with
// saved filters per user and list kind. It stays on top, is not modal and is
// hidden, not freed, when closed, so its ticks last while its owner lives. The
// owner links its grid and connects "Apply Filter" to its apply routine (for a
// property list: ApplyToGrid).
class THouseFilterForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int HelpContext = 1966;

    THouseFilterForm(QWidget* owner, TFilterListKind kind, THouseFilterContext context);

    const TFilterListKind AModule;
    bool FirstTime = true;

    // The grid the "Advanced" page edits and the saved filters read and load.
    void LinkGrid(TGrid* grid);
    TGrid* LinkedGrid() const { return m_grid; }
    // The "Standard" page as it stands.
    THouseFilterState State() const;
    const THouseFilterContext& Context() const { return m_context; }
    bool AdvancedActive() const;

    // The apply routine of a property list: the "Advanced" page's criteria when it
    // is the page shown, otherwise the "Standard" page's; the editor then shows
    // what the grid holds. False when the criteria could not be applied (told).
    bool ApplyToGrid();
    // Later "Filter" commands: the editor shows the grid's filter when it is
    // on, otherwise it is emptied.
    void RefreshFromGrid();

    // "Save" and "Load" (which also deletes).
    void aSaveExecute();
    void aLoadExecute();
    void updateActions();

    // --- controls, named as the users and tests know them ------------------------
    QTabWidget* PageControl = nullptr;
    QWidget* tabStandard = nullptr;
    QWidget* tabAdvanced = nullptr;
    FilterEditor* cxFilterControl1 = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnHelp = nullptr;
    QAction* aSave = nullptr;
    QAction* aLoad = nullptr;

    QSpinBox* MinPrice = nullptr;
    QSpinBox* MaxPrice = nullptr;
    QCheckBox* cbFilterPrice = nullptr;
    QRadioButton* rbSale = nullptr;
    QRadioButton* rbRent = nullptr;
    QCheckBox* cbFilterSaleRent = nullptr;
    QSpinBox* edNumBeds = nullptr;
    QSpinBox* edNumBaths = nullptr;
    QSpinBox* edNumRecept = nullptr;
    QSpinBox* edNumGarage = nullptr;
    QCheckBox* cbFilterAccom = nullptr;
    QGroupBox* grpStatus = nullptr;
    QList<QCheckBox*> StatusBoxWidgets; // in StatusBoxes() order
    QCheckBox* cbFilterStatus = nullptr;
    QComboBox* cbManagingMnem = nullptr;
    QCheckBox* cbFilterBranch = nullptr;
    QComboBox* cbNegotiatorGUID = nullptr;
    QCheckBox* cbFilterNeg = nullptr;
    QGroupBox* grpTenure = nullptr;
    QRadioButton* rbFreehold = nullptr;
    QRadioButton* rbLeasehold = nullptr;
    QCheckBox* cbFilterTenure = nullptr;
    QLineEdit* edAddress = nullptr;
    QCheckBox* cbFilterAddress = nullptr;
    QTreeWidget* TreeList = nullptr;

    void TickAllStatus(bool ticked);
    void TickAllClasses(bool ticked);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildStandardPage();
    void relabelStatus();
    void classItemChanged(QTreeWidgetItem* item);
    void showError(const QString& message);

    THouseFilterContext m_context;
    QPointer<TGrid> m_grid;
};

// The "Filter" command of a list window: the first time it makes the filter
// window in front of the grid (kept in form; "Apply Filter" runs apply; "Rent"
// chosen when the user's default sale type is rent per month), later it
// brings the window's editor up to date with the grid; then shows it.
THouseFilterForm* ShowListFilter(QPointer<THouseFilterForm>& form, QWidget* owner, TFilterListKind kind, TGrid* grid,
                                 const std::function<void()>& apply);
// Applies the logged-in user's default filter ("<Default>") of the list kind to
// the grid. A saved text the list cannot use is refused with its message and
// the list stays unfiltered. True when a filter is on.
bool ApplyDefaultListFilter(TGrid* grid, TFilterListKind kind);

} // namespace hlm
