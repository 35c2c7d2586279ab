/*
 * Builds the nested splitters that lay a list and its contact entries beside a letter, and makes
 * the tick columns whose footer counts the ticks. The two functions share no state.
 */
#include "shell/record/LetterListShape.h"

#include <QLayout>
#include <QSplitter>
#include <QVBoxLayout>

namespace hlm {

QSplitter* LetterListSplitter(QWidget* owner, QWidget* list, QWidget* contacts, QLayout* letterBar,
                              const QList<QWidget*>& letterParts)
{
    auto* left = new QSplitter(Qt::Vertical, owner);
    left->addWidget(list);
    left->addWidget(contacts);
    // Extra height is shared three to one in favour of the list.
    left->setStretchFactor(0, 3);
    left->setStretchFactor(1, 1);
    auto* right = new QWidget(owner);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(letterBar);
    // Only the last part gets stretch 1: of three parts, the first two keep their preferred height
    // and the third takes the rest.
    for (int i = 0; i < letterParts.size(); ++i)
        rightLayout->addWidget(letterParts[i], i + 1 == letterParts.size() ? 1 : 0);
    auto* split = new QSplitter(Qt::Horizontal, owner);
    split->addWidget(left);
    split->addWidget(right);
    return split;
}

TGridColumn CountedTickColumn(const QString& name, const QString& field, const QString& caption, int width, bool editable)
{
    TGridColumn c = TGridColumn::Field(name, field, caption);
    c.Width = width;
    c.ReadOnly = !editable;
    c.Sortable = false;
    // A ticked flag sums as -1: shown without its sign it counts the ticks.
    c.Footer = TGridSummary{TAggregateKind::Sum, QStringLiteral("0"), true};
    return c;
}

} // namespace hlm
