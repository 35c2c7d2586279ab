#pragma once

#include <QImage>
#include <QWidget>

namespace hlm {

// A picture shown fitted into the widget (never enlarged) on a chessboard, so
// that transparent parts show as such. The dialogs' previews use it.
class TPictureView : public QWidget {
    Q_OBJECT
public:
    explicit TPictureView(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    const QImage& picture() const { return m_picture; }
    // Where the picture is drawn, in the widget's coordinates.
    QRect displayRect() const;
    QSize sizeHint() const override { return QSize(260, 200); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage m_picture;
};

// Paints a chessboard of light and mid-grey squares over rect.
void PaintChessboard(class QPainter& p, const QRect& rect, int square = 8);

} // namespace hlm
