#pragma once

#include "sales/chain/ChainRules.h"

#include <QWidget>

class QTableWidget;

namespace hlm {

class TBandStrip;

// The milestones page of the chain window: one row per milestone, one column
// per node of the chain (bands "Down", "Home" and "Up" after "Milestones"),
// dates edited in place (Clear, Today, "Set as N/A"), a footer with each
// column's share of dated milestones. It edits the columns it is given; the
// window loads and saves them.
class TChainMilestonesFrame : public QWidget {
    Q_OBJECT
public:
    explicit TChainMilestonesFrame(QWidget* parent = nullptr);

    void SetData(const QList<TMilestoneRow>& rows, QList<TMilestoneColumn> columns);
    const QList<TMilestoneRow>& Rows() const { return m_rows; }
    QList<TMilestoneColumn>& Columns() { return m_columns; }
    bool HasChanged() const { return m_hasChanged; }
    void SetUnchanged();

    // A chain column's date row: a date, an invalid date to clear, or
    // NotApplicableDate. Marks the column changed. False for a heading row or
    // a row or column that is not there.
    bool SetDate(int column, int subID, const QDate& date);
    QString CellText(int column, int subID) const;
    QString FooterText(int column) const;
    bool BandVisible(int side) const;

    QTableWidget* Table() const { return m_table; }
    // The grid with its bands and footer drawn whole, for printing.
    QImage RenderWhole();

    static QColor BandColour(int band); // -1 the milestones band, else the side

signals:
    void Changed();
    // A click on the header of a property column.
    void PropertyHeaderClicked(int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill();
    void refreshFooter();
    int rowOf(int subID) const;
    void cellMenu(const QPoint& pos);

    QList<TMilestoneRow> m_rows;
    QList<TMilestoneColumn> m_columns;
    QTableWidget* m_table = nullptr;
    TBandStrip* m_bands = nullptr;
    TBandStrip* m_footer = nullptr;
    bool m_hasChanged = false;
    bool m_filling = false;
};

} // namespace hlm
