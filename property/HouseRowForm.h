#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "HLMGenericFrm.h"

class QAction;
class QGroupBox;
class QToolButton;

namespace hlm {

class Ribbon;
class RibbonGroup;
class RibbonTab;
class TFieldLinks;
class TQuery;
class THWDataModule;
namespace db {
class Unit;
}

// The shape of the property's own sub-windows that edit its one Houses row
// (valuation, lease): the row read-only for an archived property, "Save &&
// Exit" and "Cancel && Exit" while it is being edited, "Save changes?" when
// closed with changes, and the opener told after a save.
class THouseRowForm : public QWidget {
    Q_OBJECT
public:
    THouseRowForm(QWidget* owner, QWidget* HForm, const QString& HGUID, const QString& VClientGUID, bool UseArch,
                  THWDataModule& dm, const QString& caption, int helpContext);
    ~THouseRowForm() override;

    QPointer<QWidget> ParentForm;
    QString ThisHouseGUID, VendorClientGUID;
    bool UseArchive = false;
    bool HousesChanged = false;

    TQuery& qHouses() { return *m_qHouses; }
    TFieldLinks& links() { return *m_links; }
    Ribbon* ribbon = nullptr;
    RibbonTab* ribbonTab = nullptr;
    QAction *aSave = nullptr, *aCancel = nullptr;

    bool editing() const;
    // Posts pending changes; false when nothing was kept (the window stays open).
    bool SaveChanges();
    virtual void updateActions();
    // Called after a successful save as the window closes: the opener reads its row again.
    std::function<void()> OnSaved;

protected:
    // Opens the row and makes the ribbon; subclasses then add their editors.
    void openRow();
    // The post itself; the default posts the row alone.
    virtual bool postRow();
    // Posts the row together with the writes that belong to its save, in one
    // transaction; a database error is told and gives false. After a save the
    // row's editors are shown again (rowReloaded), as the save may fill fields.
    bool postRowWith(const std::function<void(db::Unit&)>& also);
    // After the row was cancelled or read again.
    virtual void rowReloaded() {}
    THWDataModule& dm() const { return m_dm; }
    void closeEvent(QCloseEvent* e) override;

    bool m_saved = false;

private:
    THWDataModule& m_dm;
    std::unique_ptr<TQuery> m_qHouses;
    std::unique_ptr<TFieldLinks> m_links;
};

// A window's action, named for the tests, that runs triggered.
QAction* NewFormAction(QWidget* owner, const QString& caption, const char* name, std::function<void()> triggered);

// Closing a window with changes: asks "Save changes?" ("Save", "Don't Save",
// Cancel). True when the window may close: saved (save() true), or the
// changes dropped by discard(); false to keep it open.
bool AskSaveOnClose(QWidget* owner, const std::function<bool()>& save, const std::function<void()>& discard);


} // namespace hlm
