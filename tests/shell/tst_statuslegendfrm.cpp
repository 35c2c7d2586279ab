/*
 * Tests the status legend in two halves: the functions that build its rows from statuses and a
 * colour lookup, and the form that shows those rows in a grid. Colours come from lambdas in the
 * first two tests and from a THLMSettings filled in code in the last. A status without a usable
 * colour has to end up white, whichever way the lookup fails.
 */
#include "shell/data/Settings.h"
#include "shell/main/StatusLegendFrm.h"

#include <QHeaderView>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <stdexcept>

using namespace hlm;

class TestStatusLegendFrm : public QObject {
    Q_OBJECT

private slots:
    void propertyLegend();
    void applicantLegend();
    void legendOfTheLoadedColours();
};

void TestStatusLegendFrm::propertyLegend()
{
    // Status numbers start at 1 and rows at 0, so row 1 is status 2 with red 2 * 20 = 40, and the
    // invalid colour of status 5 turns up as white in row 4.
    const QList<TStatusLegendRow> rows = PropertyStatusLegend([](int status) {
        return status == 5 ? QColor() : QColor::fromRgb(status * 20, 0, 0);
    });
    QCOMPARE(rows.size(), 10);
    const QStringList texts{"Available", "Completed", "Exchanged", "Sale Agreed", "Valuation", "Withdrawn",
                            "Available Again", "Not Released", "Completed (Paid)", "Under Offer"};
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(rows.at(i).text, texts.at(i));
        QCOMPARE(rows.at(i).index, i + 1);
    }
    QCOMPARE(rows.at(1).colour, QColor::fromRgb(40, 0, 0));
    QCOMPARE(rows.at(4).colour, QColor(Qt::white));

    QWidget owner;
    QPointer<TStatusLegendForm> form = new TStatusLegendForm(&owner, false, rows);
    QCOMPARE(form->windowTitle(), QStringLiteral("Status Legend"));
    QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!form->IsApplicant());
    QTableWidget* grid = form->grid();
    QCOMPARE(grid->columnCount(), 3);
    QVERIFY(grid->horizontalHeader()->isHidden());
    QVERIFY(grid->isColumnHidden(2));
    QCOMPARE(grid->item(9, 1)->text(), QStringLiteral("Under Offer"));
    // The hidden third column carries the status number as text, so a row can be traced to its
    // status without showing the number.
    QCOMPARE(grid->item(9, 2)->text(), QStringLiteral("10"));
    QCOMPARE(grid->item(1, 0)->background().color(), QColor::fromRgb(40, 0, 0));
    QVERIFY(grid->item(1, 0)->text().isEmpty());
    form->show();
    form->close();
    // The deletion may wait for the event loop, which this macro keeps running until the QPointer
    // goes null.
    QTRY_VERIFY(!form); // freed when closed
}

void TestStatusLegendFrm::applicantLegend()
{
    const QList<QPair<QString, int>> statuses{{QStringLiteral("Hot"), 4}, {QStringLiteral("Warm"), 7},
                                              {QStringLiteral("Cold"), 9}, {QStringLiteral("Lost"), 12}};
    const QList<TStatusLegendRow> rows = ApplicantStatusLegend(statuses, [](int value) {
        // A lookup that throws must not lose the row: status 12 still gets its line, in white,
        // like status 7 with its invalid colour.
        if (value == 12)
            throw std::runtime_error("no map colour");
        return value == 7 ? QColor() : QColor(Qt::red);
    });
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows.at(1).text, QStringLiteral("Warm"));
    // For applicants the index is the status's own value, here 7, and not its place in the list.
    QCOMPARE(rows.at(1).index, 7);
    QCOMPARE(rows.at(1).colour, QColor(Qt::white));
    QCOMPARE(rows.at(3).colour, QColor(Qt::white));
    QCOMPARE(rows.at(0).colour, QColor(Qt::red));

    TStatusLegendForm form(nullptr, true, rows);
    // The form lives on the stack, so Qt must not delete it when it is closed.
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.show();
    QVERIFY(form.IsApplicant());
    QTableWidget* grid = form.grid();
    QCOMPARE(grid->rowCount(), 4);
    // Every status on its own row, all of them in sight.
    for (int r = 0; r < 4; ++r)
        QCOMPARE(grid->rowHeight(r), TStatusLegendForm::RowHeight);
    QVERIFY(grid->viewport()->height() >= 4 * TStatusLegendForm::RowHeight);
}


// The colours as the loaders leave them, built in code: the legend shows them,
// white where a status has none.
void TestStatusLegendFrm::legendOfTheLoadedColours()
{
    THLMSettings settings;
    TStatusColours& colours = settings.StatusColours;
    // Slot 0 is left alone because statuses count from 1; the checks below show that 0 and 11 give
    // an invalid colour.
    for (int n = 1; n <= 10; ++n)
        colours.StatusColors[size_t(n)] = QColor::fromRgb(0, n * 20, 0);
    colours.StatusColors[7] = QColor();
    QVERIFY(!colours.StatusColor(0).isValid());
    QVERIFY(!colours.StatusColor(11).isValid());

    QWidget owner;
    QPointer<TStatusLegendForm> form =
        new TStatusLegendForm(&owner, false, PropertyStatusLegend(settings.StatusColours));
    QTableWidget* grid = form->grid();
    QCOMPARE(grid->rowCount(), 10);
    QCOMPARE(grid->item(9, 1)->text(), QStringLiteral("Under Offer"));
    QCOMPARE(grid->item(9, 0)->background().color(), QColor::fromRgb(0, 200, 0));
    // Row 6 is status 7, the one whose colour was cleared above.
    QCOMPARE(grid->item(6, 0)->background().color(), QColor(Qt::white));
    form->show();
    form->close();
    QTRY_VERIFY(!form);
}

QTEST_MAIN(TestStatusLegendFrm)
#include "tst_statuslegendfrm.moc"
