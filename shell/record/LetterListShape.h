#pragma once

#include "platform/widgets/GridColumn.h"

#include <QList>
#include <QString>

class QLayout;
class QSplitter;
class QWidget;

namespace hlm {

// The shape of the windows that write one letter to a list of people (the
// communications window, the match results): on the left the list above the
// contact entries of its focused row; on the right the letter bar above the
// parts of the letter (tools, notes, the letter itself, which stretches).
// Every widget is put into the splitter returned, owned by owner.
QSplitter* LetterListSplitter(QWidget* owner, QWidget* list, QWidget* contacts, QLayout* letterBar,
                              const QList<QWidget*>& letterParts);

// A tick column of such a list ("Inc", "Sent"), not sortable, whose footer
// counts the ticked rows.
TGridColumn CountedTickColumn(const QString& name, const QString& field, const QString& caption, int width, bool editable);

} // namespace hlm
