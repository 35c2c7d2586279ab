#pragma once

#include "ClientLookup.h"

#include <QDialog>
#include <QStringList>
#include <memory>
#include <optional>

class QPushButton;
class QWidget;

namespace hlm {

class TGrid;
class TQuery;

// The modal list from which the user picks an existing client: the duplicate warning
// of a new client, "Use Existing", the client to clone, a chain's or property's new
// party. Each row says whether the client is an applicant, a vendor, both, or which
// kind of professional. The list is read into memory for a surname and paged from the
// database otherwise.
class TClientLookupForm : public QDialog {
    Q_OBJECT
public:
    // ignore / include: client GUIDs to leave out or to list only; cat: the category
    // listed (0 ordinary clients and landlords); sName: the upper-case surname to
    // match, empty for none.
    TClientLookupForm(QWidget* owner, const QStringList& ignore, const QStringList& include, int cat,
                      const QString& sName);
    ~TClientLookupForm() override;

    // The chosen clients' GUIDs after OK (the first is the choice); absent otherwise.
    std::optional<QStringList> ClientList;
    // The rows; after the window closes the focused row is the one chosen.
    TDataSet& qLUClients();
    int FocusedClientType();
    bool FocusedProspArchived();
    bool FocusedHouseArchived();

    // The duplicate bar ("Use Selected", "Skip && Continue Adding"), hidden unless the
    // caller shows it; the "Select" button, which the caller may hide.
    QWidget* barDupe = nullptr;
    QPushButton* btnSelect = nullptr;
    QPushButton* btnShowAll = nullptr;
    TGrid* grid() const { return m_grid; }
    int HelpContext = 2001;

    // "Show All": between the full list and the filtered one.
    void ShowAllClick();
    // Select / Use Selected / double-click / Enter: closes with OK on a row.
    void SelectClick();
    bool Filtered() const { return m_filtered; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load(bool all);
    // The rows read again in the same mode, the focused client kept.
    void reload();
    TClientLookupFilter m_filter;
    bool m_filtered = true;
    TGrid* m_grid = nullptr;
    std::unique_ptr<TClientLookupList> m_list;
    std::unique_ptr<TQuery> m_query;
    TDataSet* m_rows = nullptr;
};

} // namespace hlm
