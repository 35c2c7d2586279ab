/*
 * A list of field names that hands out the chosen name in two ways, as drag data for the letter or
 * through the fieldChosen signal.
 */
#include "letters/FieldList.h"

#include "shell/common/LetterTextEdit.h"

namespace hlm::letters {

TFieldList::TFieldList(QWidget* parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("lbFields"));
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setToolTip(QStringLiteral("Drag a field onto the letter, or press Enter to put it at the cursor"));
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { emit fieldChosen(item->text()); });
}

void TFieldList::SetNames(const QStringList& names)
{
    // Sorting works on a copy, and a name given twice is listed once. The previous names are
    // replaced, not added to.
    QStringList sorted = names;
    sorted.sort();
    sorted.removeDuplicates();
    clear();
    addItems(sorted);
}

QStringList TFieldList::mimeTypes() const
{
    return {QLatin1String(FieldLabelMimeType)};
}

QMimeData* TFieldList::mimeData(const QList<QListWidgetItem*>& items) const
{
    // Single selection means the first item is the whole drag; with no item the null result starts
    // none.
    return items.isEmpty() ? nullptr : FieldLabelMimeData(items.first()->text());
}

} // namespace hlm::letters
