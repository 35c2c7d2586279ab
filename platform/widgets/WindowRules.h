#pragma once

#include <QObject>
#include <QRect>

class QWidget;

namespace hlm {

// Where a window of that frame goes so that all of it is on the available
// screen area: moved in from the edges it crosses, its top left kept on the
// area when it is larger than the area.
QRect KeepInside(const QRect& frame, const QRect& available);
// A frame of that size centred over the owner's frame.
QRect CentredOver(const QSize& size, const QRect& owner);
// A shown window centred over its owner (unless it placed itself) and kept on
// its screen, now that its size is known.
void PlaceWindow(QWidget* window);

// Rules every dialog and secondary window of the program follows, installed
// once on the application:
// - Escape closes a tool window or any window opened from another one, as it
//   closes a dialog: its close event runs, so a window with changes asks about
//   them first. Only a key no widget of the window took closes it (an open cell
//   editor, a drop-down or a search box keeps its own Escape), and never a main
//   window (one without an owner).
// - A dialog or such a window is placed by PlaceWindow when it is first shown.
class TWindowRules : public QObject {
    Q_OBJECT
public:
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace hlm
