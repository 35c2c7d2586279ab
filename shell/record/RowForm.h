#pragma once

#include "shell/record/RecordForm.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;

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

// The shape of a sub-window that edits one row of a record's table, found by its
// GUID (a property's valuation, lease, EPC...): the row read-only for an archived
// record, "Save && Exit" and "Cancel && Exit" while it is being edited, "Save
// changes?" when closed with changes. A save is announced on commit, so the
// record window refreshes itself.
class TRowForm : public QWidget {
    Q_OBJECT
public:
    TRowForm(QWidget* owner, const QString& table, const QString& guid, bool readOnly, THWDataModule& dm,
             const QString& caption, int helpContext);
    ~TRowForm() override;

    QString RowGUID;
    bool ReadOnly = false;
    // Set by a save (and by a window whose other writes change what the row shows).
    bool RowChanged = false;

    TQuery& qRow() { return *m_qRow; }
    TFieldLinks& links() { return *m_links; }
    Ribbon* ribbon = nullptr;
    RibbonTab* ribbonTab = nullptr;
    QAction *aSave = nullptr, *aCancel = nullptr;

    bool editing() const;
    // Posts pending changes; false when nothing was kept (the window stays open).
    bool SaveChanges();
    virtual void updateActions();

protected:
    // Opens the row (the dataset named "q" and the table) and makes the ribbon:
    // its tab (captioned as the window unless given), the groups named first in
    // that order, then the group of Save and Cancel; subclasses then add their
    // editors.
    void openRow(const QString& tabCaption = {}, const QStringList& groupsFirst = {},
                 const QString& fileCaption = QStringLiteral("File"));
    // The checks of a save the user asks for ("Save && Exit"); false keeps the
    // window open as it is. None by default.
    virtual bool validateRow() { return true; }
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

private:
    THWDataModule& m_dm;
    QString m_table;
    std::unique_ptr<TQuery> m_qRow;
    std::unique_ptr<TFieldLinks> m_links;
};

// A window's action, named for the tests, that runs triggered.
QAction* NewFormAction(QWidget* owner, const QString& caption, const char* name, std::function<void()> triggered);

} // namespace hlm
