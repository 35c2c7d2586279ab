/*
 * Turns a piece of single-line markup into a tree of nodes, then measures, places and paints it on
 * one line and finds its link rectangles. The constructor parses everything at once; Extend,
 * Layout and ExtractLinks then walk the tree. Each walk saves the canvas state, lets applyStyle
 * change it for the node and restores it on the way out, so siblings start from the same style.
 * Draw paints what Layout returns. Pictures are requested on first use and kept, so setOnImage has
 * to be called on the root before the first measuring or drawing.
 */
#include "platform/text/SimpleHTML.h"

#include "platform/net/HttpClient.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPalette>
#include <QUrl>

namespace hlm {

namespace {

// Sizes that markup may ask for are kept sane, so that a hostile item can
// neither make a picture of gigapixels nor a font nobody can render.
constexpr int MinFontPoints = 1;
constexpr int MaxFontPoints = 200;
constexpr int MaxImageSide = 4096;
constexpr int MaxImageSpacing = 1024;

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() && c.unicode() < 128;
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

const QHash<QString, char32_t>& namedReferences()
{
    static const QHash<QString, char32_t> table = {
        {"nbsp", 0xA0}, {"copy", 0xA9}, {"reg", 0xAE}, {"trade", 0x2122},
        {"sup1", 0xB9}, {"sup2", 0xB2}, {"sup3", 0xB3},
        {"quot", 0x22}, {"amp", 0x26}, {"lt", 0x3C}, {"gt", 0x3E},
        {"ndash", 0x2013}, {"mdash", 0x2014}, {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C},
        {"rdquo", 0x201D}, {"bull", 0x2022}, {"dagger", 0x2020}, {"Dagger", 0x2021}, {"prime", 0x2032},
        {"Prime", 0x2033}, {"lsaquo", 0x2039}, {"rsaquo", 0x203A}, {"tilde", 0x02DC}, {"circ", 0x02C6},
        {"spades", 0x2660}, {"clubs", 0x2663}, {"hearts", 0x2665}, {"diams", 0x2666}, {"loz", 0x25CA},
        {"larr", 0x2190}, {"rarr", 0x2192}, {"uarr", 0x2191}, {"darr", 0x2193}, {"harr", 0x2194},
        {"not", 0xAC}, {"frac14", 0xBC}, {"frac12", 0xBD}, {"frac34", 0xBE}, {"plusmn", 0xB1},
        {"laquo", 0xAB}, {"raquo", 0xBB}, {"deg", 0xB0}, {"ordf", 0xAA}, {"ordm", 0xBA},
        {"iexcl", 0xA1}, {"iquest", 0xBF}, {"euro", 0x20AC}, {"cent", 0xA2}, {"pound", 0xA3},
        {"yen", 0xA5}, {"curren", 0xA4}, {"sect", 0xA7}, {"para", 0xB6}, {"macr", 0xAF},
        {"middot", 0xB7}, {"micro", 0xB5}, {"times", 0xD7}, {"divide", 0xF7},
    };
    return table;
}

// A number as the integer reader takes it: decimal, or hexadecimal after "$"
// or "0x".
bool readInteger(const QString& text, qint64& value)
{
    // The sign comes off before the prefix is looked at, so -$10 reads as -16 and +0x1F as 31.
    // Anything after the digits, as in 50%, makes the text unreadable.
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-'))) {
        negative = true;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1Char('+'))) {
        t.remove(0, 1);
    }
    bool ok = false;
    if (t.startsWith(QLatin1Char('$')))
        value = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = t.mid(2).toLongLong(&ok, 16);
    else
        value = t.toLongLong(&ok, 10);
    if (negative)
        value = -value;
    return ok && !t.isEmpty();
}

// Each break or tab becomes one space, so CR LF gives two. Measuring and placing both use this
// form, which keeps their widths equal.
QString singleLine(const QString& text)
{
    QString line = text;
    for (QChar& c : line)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    return line;
}

// The name must already be in lower case, as DecodeColor passes it. The table holds roles and not
// colours, so the result follows the application's current palette. An unknown name gives an
// invalid colour.
QColor systemColour(const QString& name)
{
    using R = QPalette::ColorRole;
    static const QHash<QString, std::pair<QPalette::ColorGroup, R>> roles = {
        {"activeborder", {QPalette::Active, R::Window}}, {"activecaption", {QPalette::Active, R::Highlight}},
        {"appworkspace", {QPalette::Active, R::Mid}}, {"background", {QPalette::Active, R::Window}},
        {"btnface", {QPalette::Active, R::Button}}, {"btnhighlight", {QPalette::Active, R::Light}},
        {"btnshadow", {QPalette::Active, R::Dark}}, {"btntext", {QPalette::Active, R::ButtonText}},
        {"captiontext", {QPalette::Active, R::HighlightedText}},
        {"gradientactivecaption", {QPalette::Active, R::Highlight}},
        {"gradientinactivecaption", {QPalette::Inactive, R::Highlight}},
        {"graytext", {QPalette::Disabled, R::Text}}, {"highlight", {QPalette::Active, R::Highlight}},
        {"highlighttext", {QPalette::Active, R::HighlightedText}}, {"hotlight", {QPalette::Active, R::Link}},
        {"inactiveborder", {QPalette::Inactive, R::Window}}, {"inactivecaption", {QPalette::Inactive, R::Highlight}},
        {"inactivecaptiontext", {QPalette::Inactive, R::HighlightedText}},
        {"infobk", {QPalette::Active, R::ToolTipBase}}, {"infotext", {QPalette::Active, R::ToolTipText}},
        {"menu", {QPalette::Active, R::Window}}, {"menubar", {QPalette::Active, R::Window}},
        {"menuhighlight", {QPalette::Active, R::Highlight}}, {"menutext", {QPalette::Active, R::WindowText}},
        {"scrollbar", {QPalette::Active, R::Mid}}, {"3ddkshadow", {QPalette::Active, R::Shadow}},
        {"3dlight", {QPalette::Active, R::Midlight}}, {"window", {QPalette::Active, R::Base}},
        {"windowframe", {QPalette::Active, R::Shadow}}, {"windowtext", {QPalette::Active, R::Text}},
    };
    const auto it = roles.find(name);
    if (it == roles.end())
        return {};
    return QGuiApplication::palette().color(it->first, it->second);
}

// Clamps while the value is still 64 bits wide: 5000000000 with a high of 4096 gives 4096, where
// narrowing first would give an unrelated number.
int clampInt(qint64 value, int low, int high)
{
    return int(std::clamp<qint64>(value, low, high));
}

// A missing, negative or unreadable attribute counts as 0, so a width of 50% gives 0 and not 50.
int intAttribute(const TSimpleHTML& node, const QString& name, int high)
{
    qint64 value = 0;
    if (!readInteger(node.Attributes(name), value))
        return 0;
    return clampInt(value, 0, high);
}

} // namespace

QString TSimpleLinks::LinkAt(const QPoint& point) const
{
    for (const auto& [link, rect] : m_links)
        if (rect.contains(point))
            return link;
    return {};
}

TSimpleHTML::TSimpleHTML(const QString& html)
{
    parse(html, 0, html.size(), 0);
}

// Private, so std::make_unique cannot reach it and parse uses new. The parent pointer does not
// own: m_children of the parent owns this node.
TSimpleHTML::TSimpleHTML(TSimpleHTML* parent, QString tagName) : m_parent(parent), m_tagName(std::move(tagName)) {}

TSimpleHTML::~TSimpleHTML() = default;

QString TSimpleHTML::Attributes(const QString& name) const
{
    return m_attributes.value(name.toUpper());
}

bool TSimpleHTML::HasAttribute(const QString& name) const
{
    return m_attributes.contains(name.toUpper());
}

// An empty stretch adds no node. Decoding comes after the split into tags, so an encoded less-than
// sign is shown as a character and cannot start a tag.
void TSimpleHTML::addText(const QString& html, qsizetype from, qsizetype to)
{
    if (to <= from)
        return;
    auto span = std::unique_ptr<TSimpleHTML>(new TSimpleHTML(this, QStringLiteral("SPAN")));
    span->m_text = DecodeStr(html.mid(from, to - from));
    m_children.push_back(std::move(span));
}

// Makes one pass over the range and builds only the direct children. Once an element opens, the
// scan looks for its matching end tag, and the content between is handed to the child's own parse.
// Each level therefore reads its text again, which MaxDepth bounds. An element that is never
// closed is left out together with its content.
void TSimpleHTML::parse(const QString& html, qsizetype from, qsizetype to, int depth)
{
    qsizetype pos = from;
    qsizetype textStart = from;
    // The element being collected: its name, attribute text, where its content
    // starts and how deep the same name is nested inside it.
    QString openName;
    QString openAttributes;
    qsizetype contentStart = 0;
    int nesting = 0;
    bool ended = false;

    while (pos < to) {
        const qsizetype lt = html.indexOf(QLatin1Char('<'), pos);
        if (lt < 0 || lt >= to)
            break;
        qsizetype p = lt + 1;
        const bool closing = p < to && html.at(p) == QLatin1Char('/');
        if (closing)
            ++p;
        const qsizetype nameStart = p;
        while (p < to && isNameChar(html.at(p)))
            ++p;
        const qsizetype gt = p > nameStart ? html.indexOf(QLatin1Char('>'), p) : -1;
        if (p == nameStart || gt < 0 || gt >= to) {
            // Not a tag: what follows is dropped, along with any open element.
            if (nesting == 0)
                addText(html, textStart, lt);
            ended = true;
            break;
        }
        const QString name = html.mid(nameStart, p - nameStart);
        QString attributeText = html.mid(p, gt - p);
        const bool empty = attributeText.endsWith(QLatin1Char('/'));
        if (nesting == 0) {
            addText(html, textStart, lt);
            if (empty) {
                attributeText.chop(1);
                auto child = std::unique_ptr<TSimpleHTML>(new TSimpleHTML(this, name.toUpper()));
                child->parseAttributes(attributeText);
                m_children.push_back(std::move(child));
            } else {
                openName = name;
                openAttributes = attributeText;
                contentStart = gt + 1;
                nesting = 1;
            }
            // Both marks move past the tag. For an open element textStart is set again at its end
            // tag, so its content is not also added as text.
            pos = textStart = gt + 1;
            continue;
        }
        // Only tags named like the open element count here; others are part of its content and are
        // handled when the child parses it. With B inside B, nesting runs 1, 2, 1, 0, and the last
        // end tag closes the outer element.
        if (!empty && name.compare(openName, Qt::CaseInsensitive) == 0) {
            if (!closing) {
                ++nesting;
            } else if (--nesting == 0) {
                auto child = std::unique_ptr<TSimpleHTML>(new TSimpleHTML(this, openName.toUpper()));
                child->parseAttributes(openAttributes);
                // The root parses at depth 0, so an element 31 levels down still gets its own
                // parse, and one at level 32 keeps plain text.
                if (depth + 1 >= MaxDepth)
                    child->m_text = HtmlPlainText(html.mid(contentStart, lt - contentStart));
                else
                    child->parse(html, contentStart, lt, depth + 1);
                m_children.push_back(std::move(child));
                textStart = gt + 1;
            }
        }
        pos = gt + 1;
    }
    if (!ended && nesting == 0)
        addText(html, textStart, to);
    // Content without any tag is the node's own text.
    if (m_children.size() == 1 && m_children.front()->m_tagName == QLatin1String("SPAN")
        && !m_children.front()->HasChildren()) {
        // A single SPAN child can also come from a real SPAN element, or from text cut short by a
        // stray less-than sign. Folding a real element into this node would lose its attributes.
        const bool wasWholeText = html.mid(from, to - from).indexOf(QLatin1Char('<')) < 0;
        if (wasWholeText) {
            m_text = m_children.front()->m_text;
            m_children.clear();
        }
    }
}

// Reads name=value pairs until the text ends or the pattern breaks. A name without an equals sign
// stops the reading, so "nowrap width=5" stores nothing. A repeated name keeps its last value.
void TSimpleHTML::parseAttributes(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (p < n) {
        while (p < n && isBlank(text.at(p)))
            ++p;
        const qsizetype nameStart = p;
        while (p < n && isNameChar(text.at(p)))
            ++p;
        const QString name = text.mid(nameStart, p - nameStart);
        while (p < n && isBlank(text.at(p)))
            ++p;
        if (name.isEmpty() || p >= n || text.at(p) != QLatin1Char('='))
            return;
        ++p;
        while (p < n && isBlank(text.at(p)))
            ++p;
        QString value;
        if (p < n && (text.at(p) == QLatin1Char('"') || text.at(p) == QLatin1Char('\''))) {
            const QChar quote = text.at(p);
            // Without an end quote the value runs to the end of the text; p then becomes n + 1,
            // which ends the loop.
            qsizetype end = text.indexOf(quote, p + 1);
            if (end < 0)
                end = n;
            value = text.mid(p + 1, end - p - 1);
            p = end + 1;
        } else {
            const qsizetype start = p;
            while (p < n && !isBlank(text.at(p)))
                ++p;
            value = text.mid(start, p - start);
        }
        m_attributes.insert(name.toUpper(), value.trimmed());
    }
}

// Copies plain stretches and replaces each reference, from the ampersand to the next semicolon.
// One that is not understood is removed, not shown. Numbers go through readInteger, so #65 and
// #$41 both give the letter A.
QString TSimpleHTML::DecodeStr(const QString& str)
{
    QString out;
    out.reserve(str.size());
    qsizetype pos = 0;
    for (;;) {
        const qsizetype amp = str.indexOf(QLatin1Char('&'), pos);
        const qsizetype semi = amp < 0 ? -1 : str.indexOf(QLatin1Char(';'), amp + 1);
        if (semi < 0) {
            // No ";" after this "&" means none after any later "&" either.
            out += QStringView(str).mid(pos);
            return out;
        }
        out += QStringView(str).mid(pos, amp - pos);
        const QString name = str.mid(amp + 1, semi - amp - 1);
        char32_t code = 0;
        if (name.startsWith(QLatin1Char('#'))) {
            qint64 value = 0;
            // Zero, surrogate halves and values above 0x10FFFF leave code at 0, the same mark as
            // an unknown name, and so add nothing.
            if (readInteger(name.mid(1), value) && value > 0 && value <= 0x10FFFF
                && !(value >= 0xD800 && value <= 0xDFFF))
                code = char32_t(value);
        } else {
            code = namedReferences().value(name, 0);
        }
        if (code != 0)
            out += QString::fromUcs4(&code, 1);
        pos = semi + 1;
    }
}

// Tries a hash value, then the fixed names, then the system colours. What cannot be read gives
// defColor; applyStyle passes the current colour there, so the inherited one stays.
QColor TSimpleHTML::DecodeColor(const QString& str, const QColor& defColor)
{
    const QString s = str.trimmed();
    if (s.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        if (s.size() == 7) {
            const uint rgb = s.mid(1).toUInt(&ok, 16);
            return ok ? QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF) : defColor;
        }
        if (s.size() == 4) {
            const uint rgb = s.mid(1).toUInt(&ok, 16);
            if (!ok)
                return defColor;
            // Repeats a hex digit, since 17 is 0x11: 0xF becomes 255 and 0x8 becomes 136, so #F80
            // equals #FF8800.
            const auto twice = [](uint d) { return int(d * 17); };
            return QColor(twice((rgb >> 8) & 0xF), twice((rgb >> 4) & 0xF), twice(rgb & 0xF));
        }
        return defColor;
    }
    static const QHash<QString, QRgb> named = {
        {"black", 0x000000}, {"maroon", 0x800000}, {"green", 0x008000}, {"olive", 0x808000},
        {"navy", 0x000080}, {"purple", 0x800080}, {"teal", 0x008080}, {"gray", 0x808080},
        {"silver", 0xC0C0C0}, {"red", 0xFF0000}, {"lime", 0x00FF00}, {"yellow", 0xFFFF00},
        {"blue", 0x0000FF}, {"fuchsia", 0xFF00FF}, {"aqua", 0x00FFFF}, {"white", 0xFFFFFF},
        {"moneygreen", 0xC0DCC0}, {"skyblue", 0xA6CAF0}, {"cream", 0xFFFBF0}, {"medgray", 0xA0A0A4},
    };
    const QString name = s.toLower();
    const auto it = named.find(name);
    if (it != named.end())
        return QColor::fromRgb(*it);
    // Transparent is a valid colour with alpha 0, so a BGCOLOR of none switches off an inherited
    // background: Draw fills only when alpha is above 0.
    if (name == QLatin1String("none"))
        return QColor(Qt::transparent);
    if (name == QLatin1String("default"))
        return defColor;
    const QColor system = systemColour(name);
    return system.isValid() ? system : defColor;
}

// Changes the state for this node and, by inheritance, for those below it. Relative sizes build on
// the current font, so it must run once per node in a walk: SMALL takes 10 points to 7, and a
// second call would take them to 5.
void TSimpleHTML::applyStyle(HtmlCanvasState& state) const
{
    if (HasAttribute(QStringLiteral("DIR"))) {
        const QString dir = Attributes(QStringLiteral("DIR"));
        if (dir.compare(QLatin1String("RTL"), Qt::CaseInsensitive) == 0)
            state.rightToLeft = true;
        else if (dir.compare(QLatin1String("LTR"), Qt::CaseInsensitive) == 0)
            state.rightToLeft = false;
    }
    int size = state.font.pointSize() > 0 ? state.font.pointSize() : 10;
    const int before = size;
    const QString& tag = m_tagName;
    if (tag == QLatin1String("FONT")) {
        if (HasAttribute(QStringLiteral("FACE")))
            state.font.setFamily(Attributes(QStringLiteral("FACE")));
        if (HasAttribute(QStringLiteral("SIZE"))) {
            const QString text = Attributes(QStringLiteral("SIZE"));
            qint64 value = 0;
            const bool ok = readInteger(text, value);
            // A sign makes the size relative: from 10 points, +2 gives 12 and -3 gives 7, while a
            // plain 12 is absolute. A sign without a readable number adds 0.
            if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
                size = clampInt(size + (ok ? value : 0), MinFontPoints, MaxFontPoints);
            else if (ok)
                size = clampInt(value, MinFontPoints, MaxFontPoints);
        }
        if (HasAttribute(QStringLiteral("COLOR")))
            state.textColour = DecodeColor(Attributes(QStringLiteral("COLOR")), state.textColour);
        if (HasAttribute(QStringLiteral("BGCOLOR")))
            state.background = DecodeColor(Attributes(QStringLiteral("BGCOLOR")), state.background);
    } else if (tag == QLatin1String("B")) {
        state.font.setBold(true);
    } else if (tag == QLatin1String("I")) {
        state.font.setItalic(true);
    } else if (tag == QLatin1String("U")) {
        state.font.setUnderline(true);
    } else if (tag == QLatin1String("S")) {
        state.font.setStrikeOut(true);
    } else if (tag == QLatin1String("SUP") || tag == QLatin1String("SUB")) {
        // Rounds to the nearest point, so 11 becomes 8 (7.7), while BIG drops the fraction and
        // takes 10 to 12 (12.5). Where both marks are set, placing tests superscript first.
        size = std::max(MinFontPoints, int(std::lround(size * 70 / 100.0)));
        (tag == QLatin1String("SUP") ? state.superscript : state.subscript) = true;
    } else if (tag == QLatin1String("SMALL")) {
        size = std::max(MinFontPoints, size * 75 / 100);
    } else if (tag == QLatin1String("BIG")) {
        size = std::min(MaxFontPoints, size * 125 / 100);
    }
    // A font set in pixels has no point size; it is left as it is unless a tag changes the size.
    if (size != before)
        state.font.setPointSize(size);
}

// Asks for the picture once per node and keeps the answer, even an empty one. If the root has no
// callback at that moment, the node stays empty and later calls do not ask again. A callback on an
// inner node is not used.
const QImage& TSimpleHTML::picture()
{
    if (!m_image) {
        m_image = std::make_unique<QImage>();
        const TSimpleHTML* root = this;
        while (root->m_parent)
            root = root->m_parent;
        if (root->m_onImage)
            root->m_onImage(Attributes(QStringLiteral("SRC")), *m_image);
    }
    return *m_image;
}

// WIDTH and HEIGHT each replace the picture's own side independently, so proportions are not kept.
// Spacing counts on both sides: a WIDTH of 100 with HSPACE 4 measures 108.
QSize TSimpleHTML::imageSize(bool withSpacing)
{
    const QImage& image = picture();
    int w = HasAttribute(QStringLiteral("WIDTH")) ? intAttribute(*this, QStringLiteral("WIDTH"), MaxImageSide)
                                                   : std::min(image.width(), MaxImageSide);
    int h = HasAttribute(QStringLiteral("HEIGHT")) ? intAttribute(*this, QStringLiteral("HEIGHT"), MaxImageSide)
                                                    : std::min(image.height(), MaxImageSide);
    if (withSpacing) {
        w += 2 * intAttribute(*this, QStringLiteral("HSPACE"), MaxImageSpacing);
        h += 2 * intAttribute(*this, QStringLiteral("VSPACE"), MaxImageSpacing);
    }
    return {w, h};
}

// Expects the node's style in canvas.state already, which Extend sees to. Children stand side by
// side, so widths add up and the tallest child sets the height.
QSize TSimpleHTML::measureSelf(HtmlCanvas& canvas)
{
    if (HasChildren()) {
        int w = 0;
        int h = 0;
        for (const auto& child : m_children) {
            const QSize size = child->Extend(canvas);
            w += size.width();
            h = std::max(h, size.height());
        }
        return {w, h};
    }
    if (m_tagName == QLatin1String("IMG"))
        return imageSize(true);
    if (!m_text.isEmpty()) {
        const QFontMetrics fm(canvas.state.font, canvas.device);
        return {fm.horizontalAdvance(singleLine(m_text)), fm.height()};
    }
    return {0, 0};
}

QSize TSimpleHTML::Extend(HtmlCanvas& canvas)
{
    const HtmlCanvasState saved = canvas.state;
    applyStyle(canvas.state);
    const QSize size = measureSelf(canvas);
    canvas.state = saved;
    return size;
}

QList<HtmlRun> TSimpleHTML::Layout(HtmlCanvas& canvas, const QRect& rect)
{
    QList<HtmlRun> runs;
    layout(canvas, rect, runs);
    return runs;
}

void TSimpleHTML::Draw(HtmlCanvas& canvas, const QRect& rect)
{
    QPainter* painter = canvas.painter;
    if (!painter)
        return;
    for (const HtmlRun& run : Layout(canvas, rect)) {
        if (run.isImage) {
            if (!run.image.isNull() && !run.rect.isEmpty())
                painter->drawImage(run.rect, run.image);
            continue;
        }
        if (run.state.background.isValid() && run.state.background.alpha() > 0)
            painter->fillRect(run.rect, run.state.background);
        painter->setFont(run.state.font);
        painter->setPen(run.state.textColour);
        painter->setLayoutDirection(run.state.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        painter->drawText(run.rect, Qt::TextSingleLine | Qt::TextDontClip | Qt::AlignLeft | Qt::AlignTop, run.text);
    }
}

// The rectangle is the room still free on the line. Its full height is passed down, so each run is
// aligned against the whole line and not against its parent element. Nothing wraps: content wider
// than the room runs past the edge.
void TSimpleHTML::layout(HtmlCanvas& canvas, const QRect& rect, QList<HtmlRun>& runs)
{
    const HtmlCanvasState saved = canvas.state;
    applyStyle(canvas.state);
    // A reference, not a copy: each child restores canvas.state before it returns, so st still
    // describes this node throughout the loop below.
    const HtmlCanvasState& st = canvas.state;
    const auto place = [&](const QRect& r, QSize size) {
        // QRect::right() is left + width - 1, hence the + 1: in a rectangle at 0 that is 100 wide,
        // a run of 30 starts at 99 + 1 - 30 = 70. A height of 12 in a line of 20 is centred 4
        // below the top.
        const int x = st.rightToLeft ? r.right() + 1 - size.width() : r.left();
        const int y = st.superscript ? r.top()
            : st.subscript           ? r.bottom() + 1 - size.height()
                                     : r.top() + (r.height() - size.height()) / 2;
        return QRect(QPoint(x, y), size);
    };
    if (HasChildren()) {
        QRect r = rect;
        for (const auto& child : m_children) {
            const int w = child->Extend(canvas).width();
            child->layout(canvas, r, runs);
            if (st.rightToLeft)
                r.setRight(r.right() - w);
            else
                r.setLeft(r.left() + w);
        }
    } else if (m_tagName == QLatin1String("IMG")) {
        const int hs = intAttribute(*this, QStringLiteral("HSPACE"), MaxImageSpacing);
        const int vs = intAttribute(*this, QStringLiteral("VSPACE"), MaxImageSpacing);
        HtmlRun run;
        run.isImage = true;
        run.image = picture();
        run.rect = place(rect.adjusted(hs, vs, -hs, -vs), imageSize(false));
        run.state = st;
        runs.append(run);
    } else if (!m_text.isEmpty()) {
        HtmlRun run;
        run.text = singleLine(m_text);
        const QFontMetrics fm(st.font, canvas.device);
        run.rect = place(rect, QSize(fm.horizontalAdvance(run.text), fm.height()));
        run.state = st;
        runs.append(run);
    }
    canvas.state = saved;
}

// Works on a copy, since the recursion moves the edge of its rectangle. The rect and state have to
// be those given to Draw for the links to match what was painted.
int TSimpleHTML::ExtractLinks(HtmlCanvas& canvas, const QRect& rect, TSimpleLinks& links)
{
    QRect r = rect;
    return extractLinks(canvas, r, links);
}

int TSimpleHTML::extractLinks(HtmlCanvas& canvas, QRect& rect, TSimpleLinks& links)
{
    // Measured before applyStyle, because Extend applies the style itself; afterwards a relative
    // size would count twice.
    const QSize size = Extend(canvas);
    const HtmlCanvasState saved = canvas.state;
    applyStyle(canvas.state);
    int added = 0;
    // In layout the parent narrows the room; here links and leaves take off their own width, and
    // the shared reference carries the result to the next sibling.
    const auto advance = [&](int w) {
        if (canvas.state.rightToLeft)
            rect.setRight(rect.right() - w);
        else
            rect.setLeft(rect.left() + w);
    };
    // Only web addresses are links: a script, a file or a program can never
    // be opened from a ticker item.
    const bool isLink = m_tagName == QLatin1String("A") && HasAttribute(QStringLiteral("HREF"))
        && isAllowedWebUrl(QUrl(Attributes(QStringLiteral("HREF")), QUrl::StrictMode));
    // The whole element becomes one rectangle, however many runs it holds, and elements inside it
    // are not visited. An A element without an allowed HREF goes on to the branches below and
    // still takes up its room.
    if (isLink) {
        const auto& st = canvas.state;
        const int x = st.rightToLeft ? rect.right() + 1 - size.width() : rect.left();
        const int y = st.superscript ? rect.top()
            : st.subscript           ? rect.bottom() + 1 - size.height()
                                     : rect.top() + (rect.height() - size.height()) / 2;
        links.Add(Attributes(QStringLiteral("HREF")), QRect(QPoint(x, y), size));
        ++added;
        advance(size.width());
    } else if (HasChildren()) {
        for (const auto& child : m_children)
            added += child->extractLinks(canvas, rect, links);
    } else {
        advance(size.width());
    }
    canvas.state = saved;
    return added;
}

// A less-than sign without a closing bracket swallows the rest of the text. Decoding comes last,
// so an encoded less-than sign survives as a character and is not taken for a tag.
QString HtmlPlainText(const QString& html)
{
    QString text;
    text.reserve(html.size());
    bool inTag = false;
    for (const QChar c : html) {
        if (inTag) {
            inTag = c != QLatin1Char('>');
        } else if (c == QLatin1Char('<')) {
            inTag = true;
        } else {
            text += c;
        }
    }
    return TSimpleHTML::DecodeStr(text);
}

} // namespace hlm
