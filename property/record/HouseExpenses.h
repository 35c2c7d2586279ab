#pragma once

#include <QString>
#include <QWidget>
#include <memory>

class QAction;
class QSqlDatabase;

namespace hlm {

class TGrid;
class TQuery;

// The "Marketing Expenses" page of the property window: the property's expenses
// on the shared grid, added, saved (optimistic posting), cancelled and deleted.
class TMarketingExpensesPanel : public QWidget {
    Q_OBJECT
public:
    explicit TMarketingExpensesPanel(QSqlDatabase& db, QWidget* parent = nullptr);
    ~TMarketingExpensesPanel() override;

    // Shows the property's expenses (empty GUID: none).
    void LoadExpenses(const QString& houseGUID);
    void SetArchive(bool archive);
    void updateActions();
    TQuery& tblMarketingExpenses() { return *m_table; }

    TGrid* gMarketingExpenses = nullptr;
    QAction *aMEAdd = nullptr, *aMESave = nullptr, *aMECancel = nullptr, *aMEDelete = nullptr;

private:
    bool editing() const;
    bool post();
    std::unique_ptr<TQuery> m_table;
    QString m_house;
    bool m_archive = false;
};

} // namespace hlm
