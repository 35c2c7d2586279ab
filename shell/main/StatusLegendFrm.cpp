/*
 * Builds the rows of a status colour legend and shows them in a small window of fixed size. The
 * row builders pair a status text and its value with a colour fetched through the caller's
 * function; the form then paints the finished rows and looks up no colour itself. A lookup that is
 * empty, throws or returns an invalid colour gives white, so one bad colour does not stop the
 * legend from opening.
 */
#include "shell/main/StatusLegendFrm.h"

#include "shell/data/Settings.h"

#include "platform/widgets/HWMisc.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace hlm {

namespace {

QColor orWhite(const QColor& c)
{
    return c.isValid() ? c : QColor(Qt::white);
}

QColor safeColour(const std::function<QColor(int)>& lookup, int value)
{
    if (!lookup)
        return Qt::white;
    try {
        return orWhite(lookup(value));
    } catch (...) {
        // A colour that cannot be had is painted white.
        return Qt::white;
    }
}

} // namespace

QList<TStatusLegendRow> PropertyStatusLegend(const std::function<QColor(int)>& statusColour)
{
    // The position in this list is the status value less one: i = 3 gives "Sale Agreed" with value
    // 4. A text inserted in the middle would shift the values and colours of those after it.
    static const QStringList texts{
        QStringLiteral("Available"),   QStringLiteral("Completed"),       QStringLiteral("Exchanged"),
        QStringLiteral("Sale Agreed"), QStringLiteral("Valuation"),       QStringLiteral("Withdrawn"),
        QStringLiteral("Available Again"), QStringLiteral("Not Released"), QStringLiteral("Completed (Paid)"),
        QStringLiteral("Under Offer")};
    QList<TStatusLegendRow> rows;
    for (int i = 0; i < texts.size(); ++i)
        rows.append({safeColour(statusColour, i + 1), texts.at(i), i + 1});
    return rows;
}

QList<TStatusLegendRow> PropertyStatusLegend(const TStatusColours& colours)
{
    return PropertyStatusLegend([&colours](int status) { return colours.StatusColor(status); });
}

QList<TStatusLegendRow> ApplicantStatusLegend(const QList<QPair<QString, int>>& statuses,
                                              const std::function<QColor(int)>& mapColour)
{
    QList<TStatusLegendRow> rows;
    // The value comes with the text here, not from the position, so gaps and repeated values pass
    // through as listed.
    for (const auto& [text, value] : statuses)
        rows.append({safeColour(mapColour, value), text, value});
    return rows;
}

TStatusLegendForm::TStatusLegendForm(QWidget* owner, bool isApp, const QList<TStatusLegendRow>& rows)
    : QDialog(owner, Qt::Tool | Qt::WindowStaysOnTopHint), m_isApplicant(isApp)
{
    setWindowTitle(QStringLiteral("Status Legend"));
    // The form must be made with new, and a pointer to it is dead once the window closes.
    setAttribute(Qt::WA_DeleteOnClose);

    m_grid = new QTableWidget(int(rows.size()), 3, this);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setHorizontalHeaderLabels({QString(), QString(), QStringLiteral("Index")});
    m_grid->setColumnHidden(2, true);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setFocusPolicy(Qt::NoFocus);
    m_grid->setShowGrid(false);
    // The minimum is lowered first, because the header does not take a default size below its
    // minimum section size.
    m_grid->verticalHeader()->setMinimumSectionSize(RowHeight);
    m_grid->verticalHeader()->setDefaultSectionSize(RowHeight);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->setColumnWidth(0, 36);
    m_grid->horizontalHeader()->setStretchLastSection(false);
    m_grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int r = 0; r < rows.size(); ++r) {
        auto* colour = new QTableWidgetItem;
        colour->setBackground(rows.at(r).colour);
        m_grid->setItem(r, 0, colour);
        m_grid->setItem(r, 1, new QTableWidgetItem(rows.at(r).text));
        m_grid->setItem(r, 2, new QTableWidgetItem(QString::number(rows.at(r).index)));
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_grid);
    // Every status on a row of its own, none hidden below the fold.
    const int gridHeight = int(rows.size()) * RowHeight + 2 * m_grid->frameWidth();
    m_grid->setFixedHeight(gridHeight);
    // The 8 is the layout's 4-pixel margin above and below the grid. Ten rows with a 1-pixel frame
    // give a grid of 10 * 17 + 2 = 172 and a window 180 high.
    setFixedSize(240, gridHeight + 8);
    CentreFormOnControl(this, owner);
}

} // namespace hlm
