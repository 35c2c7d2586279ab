#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMap>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QPaintDevice;
class QPainter;

namespace hlm {

// The links of a rendered piece of markup, each with its rectangle.
class TSimpleLinks {
public:
    void Clear() { m_links.clear(); }
    void Add(const QString& link, const QRect& rect) { m_links.append({link, rect}); }
    int Count() const { return int(m_links.size()); }
    QRect Bounds(int index) const { return m_links.at(index).second; }
    QString Links(int index) const { return m_links.at(index).first; }
    // The first link whose rectangle holds the point; empty when none does.
    QString LinkAt(const QPoint& point) const;

private:
    QList<std::pair<QString, QRect>> m_links;
};

// The drawing state that styles change: font, text colour, background behind
// the text (invalid: none), right-to-left reading and the superscript and
// subscript marks. Each element works on its own copy, so a style covers
// exactly the element's content.
struct HtmlCanvasState {
    QFont font;
    QColor textColour = Qt::black;
    QColor background;
    bool rightToLeft = false;
    bool superscript = false;
    bool subscript = false;
};

// Where text is measured and drawn: the device gives the font metrics, the
// painter (none while measuring) draws.
struct HtmlCanvas {
    QPaintDevice* device = nullptr;
    QPainter* painter = nullptr;
    HtmlCanvasState state;
};

// One placed piece of a laid-out line: a text run with the state it is drawn
// in, or a picture (image set) stretched into its rectangle.
struct HtmlRun {
    QRect rect;
    QString text;
    QImage image;
    bool isImage = false;
    HtmlCanvasState state;
};

// Fills the picture of an IMG element from its SRC; left empty, it stays empty.
using HtmlImageRequest = std::function<void(const QString& src, QImage& picture)>;

// One node of a piece of single-line markup: styled text runs, pictures and
// links. The root has an empty tag name; a run of text is a "SPAN".
class TSimpleHTML {
public:
    explicit TSimpleHTML(const QString& html);
    ~TSimpleHTML();
    TSimpleHTML(const TSimpleHTML&) = delete;
    TSimpleHTML& operator=(const TSimpleHTML&) = delete;

    TSimpleHTML* Parent() const { return m_parent; }
    QString TagName() const { return m_tagName; }
    QString Text() const { return m_text; }
    int ChildCount() const { return int(m_children.size()); }
    TSimpleHTML* Children(int index) const { return m_children.at(size_t(index)).get(); }
    bool HasChildren() const { return !m_children.empty(); }
    // Attribute names compare without regard to case; empty when absent.
    QString Attributes(const QString& name) const;
    bool HasAttribute(const QString& name) const;

    void setOnImage(HtmlImageRequest request) { m_onImage = std::move(request); }

    // Width and height in pixels on the canvas.
    QSize Extend(HtmlCanvas& canvas);
    void Draw(HtmlCanvas& canvas, const QRect& rect);
    // The runs that Draw paints, in drawing order.
    QList<HtmlRun> Layout(HtmlCanvas& canvas, const QRect& rect);
    // Adds the links with their rectangles (in the rectangle's coordinates);
    // returns how many were added.
    int ExtractLinks(HtmlCanvas& canvas, const QRect& rect, TSimpleLinks& links);

    static QString DecodeStr(const QString& str);
    static QColor DecodeColor(const QString& str, const QColor& defColor);

    // Elements nested deeper than this keep only their text: deep markup can
    // neither exhaust the stack nor take quadratic time.
    static constexpr int MaxDepth = 32;

private:
    TSimpleHTML(TSimpleHTML* parent, QString tagName);
    void parse(const QString& html, qsizetype from, qsizetype to, int depth);
    void addText(const QString& html, qsizetype from, qsizetype to);
    void parseAttributes(const QString& text);
    void applyStyle(HtmlCanvasState& state) const;
    QSize measureSelf(HtmlCanvas& canvas);
    QSize imageSize(bool withSpacing);
    const QImage& picture();
    int extractLinks(HtmlCanvas& canvas, QRect& rect, TSimpleLinks& links);
    void layout(HtmlCanvas& canvas, const QRect& rect, QList<HtmlRun>& runs);

    TSimpleHTML* m_parent = nullptr;
    QString m_tagName;
    QString m_text;
    std::vector<std::unique_ptr<TSimpleHTML>> m_children;
    QMap<QString, QString> m_attributes; // upper-case name -> value
    std::unique_ptr<QImage> m_image;
    HtmlImageRequest m_onImage;
};

// The text with every tag taken out and its references decoded: how markup
// nested too deeply is shown.
QString HtmlPlainText(const QString& html);

} // namespace hlm
