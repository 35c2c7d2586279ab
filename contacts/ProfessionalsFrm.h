#pragma once

#include "contacts/ClientFrm.h"

#include <QDialog>
#include <QSqlDatabase>
#include <memory>

class QAction;
class QComboBox;
class QPlainTextEdit;
class QToolBar;

namespace hlm {

class TGrid;
class TQuery;

// One window for the three lists of outside professionals (1 estate agents, 2
// solicitors, 3 surveyors): the entries of one list with the focused entry's address
// block and contact entries; adds, edits, clones and deletes entries, and refuses to
// delete one still in use. The entries' names come from their clients.
class TProfessionalsForm : public QDialog, public TClientFormOwner {
    Q_OBJECT
public:
    TProfessionalsForm(QWidget* owner, int cat);
    ~TProfessionalsForm() override;

    int Category = 0;
    TClientOwnerKind ClientOwnerKind() const override { return TClientOwnerKind::Professionals; }

    void AddClick();
    void EditClick();
    void DeleteClick();
    void CloneClick();
    void SaveClick();
    void CancelClick();

    // The list's link rows with their clients' names; the focused entry's contacts.
    TDataSet& tblProfessionals();
    TDataSet& qTelephones();
    TGrid* grid() const { return m_grid; }
    QPlainTextEdit* edClient = nullptr;
    QToolBar* barNav = nullptr;

private:
    void reload(const QString& focusClientGUID = {});
    void focusedChanged();
    QString focusedLink();
    QString focusedClient();
    void focusClient(const QString& clientGUID);

    TGrid* m_grid = nullptr;
    TGrid* m_phones = nullptr;
    std::unique_ptr<TQuery> m_list;
    std::unique_ptr<TQuery> m_telephones;
};

} // namespace hlm
