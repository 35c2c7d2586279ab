#pragma once

#include <QColor>
#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QTableWidget;

namespace hlm {

struct TStatusColours;

// One row of the legend: the colour, the status text and its value.
struct TStatusLegendRow {
    QColor colour;
    QString text;
    int index = 0;
};

// The property sale statuses 1..10 in their order, each with its colour from
// statusColour(value) (white when that gives no valid colour).
QList<TStatusLegendRow> PropertyStatusLegend(const std::function<QColor(int)>& statusColour);
// The same with the loaded sale-status colours.
QList<TStatusLegendRow> PropertyStatusLegend(const TStatusColours& colours);
// The applicant statuses as listed (text, value), each with its map colour
// (white when there is none).
QList<TStatusLegendRow> ApplicantStatusLegend(const QList<QPair<QString, int>>& statuses,
                                              const std::function<QColor(int)>& mapColour);

// "Status Legend": a small stay-on-top window explaining the status colours of
// properties or of applicants, freed when it closes.
class TStatusLegendForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int RowHeight = 17;

    TStatusLegendForm(QWidget* owner, bool isApp, const QList<TStatusLegendRow>& rows);

    bool IsApplicant() const { return m_isApplicant; }
    // Three columns, no header: the painted colour, the text, the hidden "Index".
    QTableWidget* grid() const { return m_grid; }

private:
    bool m_isApplicant = false;
    QTableWidget* m_grid = nullptr;
};

} // namespace hlm
