/*
 * Draws a picture centred in the widget over a chessboard, shrinking a larger one in proportion.
 * setPicture only stores the picture and asks for a repaint; paintEvent takes the target from
 * displayRect afresh, so a resize leaves no old geometry behind.
 */
#include "property/media/PictureView.h"

#include <QPainter>

namespace hlm {

TPictureView::TPictureView(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(120, 90);
}

void TPictureView::setPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

QRect TPictureView::displayRect() const
{
    if (m_picture.isNull())
        return {};
    QSize s = m_picture.size();
    if (s.width() > width() || s.height() > height())
        s.scale(size(), Qt::KeepAspectRatio);
    // Scaling a 1000 by 1 picture to a width of 200 gives height 0; one pixel at least keeps it
    // visible.
    s = s.expandedTo(QSize(1, 1));
    return QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
}

void TPictureView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const QRect r = displayRect();
    if (r.isEmpty())
        return;
    PaintChessboard(p, r);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(r, m_picture);
}

void PaintChessboard(QPainter& p, const QRect& rect, int square)
{
    p.save();
    // The last squares may overhang rect. The clip cuts them off, and restore lifts it before the
    // caller draws on.
    p.setClipRect(rect);
    const QColor light(0xf0, 0xf0, 0xf0), dark(0xcc, 0xcc, 0xcc);
    for (int y = rect.top(); y <= rect.bottom(); y += square)
        for (int x = rect.left(); x <= rect.right(); x += square)
            p.fillRect(x, y, square, square,
                       (((x - rect.left()) / square + (y - rect.top()) / square) % 2) ? dark : light);
    p.restore();
}

} // namespace hlm
