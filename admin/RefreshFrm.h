#pragma once

#include "MemTable.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QWidget>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;

namespace hlm {

class TGrid;

// Which records the source list offers.
enum class TRefreshSource { Live = 0, Archived = 1, Both = 2 };

// The source list's query: properties (reference, address, status, web flag) or
// applicants (reference, the client's name and address), every branch's when all
// branches share the database, otherwise those whose reference begins with this
// branch's mnemonic; live, archived or both.
QString RefreshSourceSql(bool isHouses, bool allBranches, TRefreshSource source, const QString& thisBranchRef,
                         QVariantList& params);

// Sends the listed records again to the other branches: properties queued at
// once, or with overnight only flagged (NeedsRefreshing); applicants queued.
// One transaction for the whole list. Returns how many were listed.
int SaveRefreshList(QSqlDatabase& db, bool isHouses, bool overnight, const QStringList& guids);

// "3 Properties Refreshed" / "3 Applicants Refreshed".
QString RefreshedText(bool isHouses, int count);

// What a row dragged between the two lists carries: "S" (from the source) or
// "R" (from the refresh list), a line break and the row's GUID.
inline const QString RefreshRowMime = QStringLiteral("application/x-hollowmere-refresh-row");

// The refresh list: the administrator picks properties or applicants whose
// whole records are to be sent again to the other branches.
class TRefreshForm : public QWidget {
    Q_OBJECT
public:
    TRefreshForm(QWidget* owner, bool isH);
    ~TRefreshForm() override;

    const bool IsHouses;
    TGrid* gSource = nullptr;
    TGrid* gRefresh = nullptr;
    QComboBox* cbSource = nullptr;
    QCheckBox* cbOvernight = nullptr;
    QPushButton* btnInclude = nullptr;
    QPushButton* btnExclude = nullptr;
    QPushButton* btnAll = nullptr;
    QAction* aSave = nullptr;
    TMemTable& memSource() { return m_source; }
    TMemTable& memRefresh() { return m_refresh; }

    void PopulateProperties();
    void PopulateApplicants();
    void Populate();
    // Moves the focused row of one list to the end of the other.
    void MoveSelected(TMemTable& fromTbl, TGrid* fromGrid, TMemTable& toTbl);
    void aIncludeExecute();
    void aExcludeExecute();
    void btnAllClick();
    void cbSourceChange();
    void aSaveExecute();
    void UpdateActions();

private:
    static void defineFields(TMemTable& t);
    void populate(bool houses);
    void copyRow(TMemTable& from, int row, TMemTable& to);
    // Moves the row to the end of the other list.
    void moveRow(TMemTable& from, int row, TMemTable& to);
    TMemTable m_source;
    TMemTable m_refresh;
};

} // namespace hlm
