#pragma once

class QWidget;

namespace hlm {

// A combo box, spin box or date editor of a record page or a grid takes the
// mouse wheel only once it has the focus: a wheel turned to scroll the page
// over an editor it happens to pass never changes a value (which the rule that
// saves on leaving a row would then store without a question). The wheel
// then scrolls what holds the editor instead. Guards the widget itself and
// every such editor inside it; guarding twice does no harm.
void GuardWheel(QWidget* widget);

} // namespace hlm
