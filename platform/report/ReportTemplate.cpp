/*
 * Converts report layouts to JSON and back, finds bands and components by name and works out page
 * geometry. toJson hands the components of its bands to componentJson; fromJson takes the reverse
 * path through componentOf, so a key added on one side needs its twin on the other. Both
 * directions share the name tables, which tie enum values to stored words. Many optional values
 * are left out at their default, and reading relies on the structs' initial values to restore
 * them. A wrong format tag, version or enum word throws, so no half-read template is returned.
 */
#include "platform/report/ReportTemplate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <array>
#include <stdexcept>
#include <utility>

namespace hlm::report {

namespace {

// Linear search from enum to stored word. A value without an entry gives a null string, so a new
// enumerator needs its row before a layout can hold it.
template <class E, size_t N>
QString nameOf(const std::array<std::pair<E, const char*>, N>& table, E value)
{
    for (const auto& [e, n] : table)
        if (e == value)
            return QString::fromLatin1(n);
    return {};
}

// Reverse of nameOf. A missing key gives the fallback, while a key with an unlisted word throws,
// so a typing slip in a layout is reported. JSON null or a number throws too, because toString
// makes it an empty string that matches no entry. Case counts: "a4" is not "A4".
template <class E, size_t N>
E valueOf(const std::array<std::pair<E, const char*>, N>& table, const QJsonValue& name, E fallback,
          const char* what)
{
    if (name.isUndefined())
        return fallback;
    for (const auto& [e, n] : table)
        if (name.toString() == QLatin1String(n))
            return e;
    throw std::runtime_error(std::string("Unknown ") + what + ": " + name.toString().toStdString());
}

// The words in these tables are the stored format: changing one makes layouts that use it
// unreadable. The array size must match the number of rows; a shorter list still compiles and
// leaves entries with a null name, which valueOf would match against an empty word.
constexpr std::array<std::pair<BandKind, const char*>, 7> BandKinds{{
    {BandKind::Title, "title"},
    {BandKind::PageHeader, "pageHeader"},
    {BandKind::GroupHeader, "groupHeader"},
    {BandKind::Detail, "detail"},
    {BandKind::GroupFooter, "groupFooter"},
    {BandKind::Summary, "summary"},
    {BandKind::PageFooter, "pageFooter"},
}};
constexpr std::array<std::pair<ComponentKind, const char*>, 9> ComponentKinds{{
    {ComponentKind::Text, "text"},
    {ComponentKind::FieldText, "field"},
    {ComponentKind::Memo, "memo"},
    {ComponentKind::Picture, "picture"},
    {ComponentKind::Line, "line"},
    {ComponentKind::Rect, "rect"},
    {ComponentKind::RoundRect, "roundRect"},
    {ComponentKind::SystemValue, "system"},
    {ComponentKind::Calc, "calc"},
}};
constexpr std::array<std::pair<SystemValueKind, const char*>, 5> SystemKinds{{
    {SystemValueKind::PageNumber, "pageNumber"},
    {SystemValueKind::PageCount, "pageCount"},
    {SystemValueKind::PageNofM, "pageNofM"},
    {SystemValueKind::PrintDate, "printDate"},
    {SystemValueKind::PrintDateTime, "printDateTime"},
}};
constexpr std::array<std::pair<CalcKind, const char*>, 2> CalcKinds{{
    {CalcKind::Count, "count"},
    {CalcKind::Sum, "sum"},
}};
constexpr std::array<std::pair<QPageSize::PageSizeId, const char*>, 5> Papers{{
    {QPageSize::A4, "A4"},
    {QPageSize::A5, "A5"},
    {QPageSize::A3, "A3"},
    {QPageSize::Letter, "Letter"},
    {QPageSize::Legal, "Legal"},
}};

// Horizontal word first, then vertical. What is neither right nor centred counts as left, and
// neither top nor bottom as middle, so Qt::AlignCenter becomes "center middle".
QString alignmentName(Qt::Alignment a)
{
    QString h = a & Qt::AlignRight ? QStringLiteral("right") : a & Qt::AlignHCenter ? QStringLiteral("center")
                                                                                    : QStringLiteral("left");
    QString v = a & Qt::AlignTop ? QStringLiteral("top") : a & Qt::AlignBottom ? QStringLiteral("bottom")
                                                                               : QStringLiteral("middle");
    return h + QLatin1Char(' ') + v;
}

// Finds the words anywhere in the text. This works because the two directions use different words
// for the centre: "left middle" contains no "center" and stays left. Empty text gives left and
// middle, TReportComponent's initial alignment, so a missing key keeps the default.
Qt::Alignment alignmentOf(const QString& text)
{
    Qt::Alignment a;
    a |= text.contains(QLatin1String("right")) ? Qt::AlignRight
         : text.contains(QLatin1String("center")) ? Qt::AlignHCenter : Qt::AlignLeft;
    a |= text.contains(QLatin1String("top")) ? Qt::AlignTop
         : text.contains(QLatin1String("bottom")) ? Qt::AlignBottom : Qt::AlignVCenter;
    return a;
}

QJsonArray rectJson(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }
// Reads x, y, width, height: [5, 2, 60, 6] is a box 60 wide and 6 high. A missing value or another
// array length gives an empty rectangle, not an error.
QRectF rectOf(const QJsonValue& v)
{
    const QJsonArray a = v.toArray();
    return a.size() == 4 ? QRectF(a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble()) : QRectF();
}

// Kind, name, rect and align are written unconditionally, the rest where it differs from the
// default or matters to the kind. A value skipped as default must be the one componentOf ends up
// with when the key is missing, or saving and loading changes the layout.
QJsonObject componentJson(const TReportComponent& c)
{
    QJsonObject o;
    o[QLatin1String("kind")] = nameOf(ComponentKinds, c.kind);
    o[QLatin1String("name")] = c.name;
    o[QLatin1String("rect")] = rectJson(c.rect);
    if (!c.text.isEmpty())
        o[QLatin1String("text")] = c.text;
    if (!c.field.isEmpty())
        o[QLatin1String("field")] = c.field;
    if (!c.dataSet.isEmpty())
        o[QLatin1String("dataSet")] = c.dataSet;
    if (!c.displayFormat.isEmpty())
        o[QLatin1String("format")] = c.displayFormat;
    const TFontSpec defFont;
    if (!(c.font == defFont))
        o[QLatin1String("font")] = QJsonObject{{QLatin1String("family"), c.font.family},
                                               {QLatin1String("points"), c.font.points},
                                               {QLatin1String("bold"), c.font.bold},
                                               {QLatin1String("italic"), c.font.italic}};
    o[QLatin1String("align")] = alignmentName(c.alignment);
    if (c.colour != QColor(Qt::black))
        o[QLatin1String("colour")] = c.colour.name();
    if (c.fill.isValid())
        o[QLatin1String("fill")] = c.fill.name();
    // Pen width is kept for the drawn shapes alone: a Text component with penWidth 0.5 reads back
    // with 0.3.
    if (c.kind == ComponentKind::Line || c.kind == ComponentKind::Rect || c.kind == ComponentKind::RoundRect)
        o[QLatin1String("pen")] = c.penWidth;
    if (c.kind == ComponentKind::RoundRect)
        o[QLatin1String("radius")] = c.radius;
    if (c.kind == ComponentKind::SystemValue)
        o[QLatin1String("system")] = nameOf(SystemKinds, c.system);
    if (c.kind == ComponentKind::Calc)
        o[QLatin1String("calc")] = nameOf(CalcKinds, c.calc);
    if (!c.visible)
        o[QLatin1String("visible")] = false;
    return o;
}

TReportComponent componentOf(const QJsonObject& o)
{
    TReportComponent c;
    c.kind = valueOf(ComponentKinds, o.value(QLatin1String("kind")), ComponentKind::Text, "component kind");
    c.name = o.value(QLatin1String("name")).toString();
    c.rect = rectOf(o.value(QLatin1String("rect")));
    c.text = o.value(QLatin1String("text")).toString();
    c.field = o.value(QLatin1String("field")).toString();
    c.dataSet = o.value(QLatin1String("dataSet")).toString();
    c.displayFormat = o.value(QLatin1String("format")).toString();
    // The font object may be partial: {"points": 14} keeps the default family, and a missing bold
    // or italic is false.
    if (o.contains(QLatin1String("font"))) {
        const QJsonObject f = o.value(QLatin1String("font")).toObject();
        c.font.family = f.value(QLatin1String("family")).toString(c.font.family);
        c.font.points = f.value(QLatin1String("points")).toDouble(c.font.points);
        c.font.bold = f.value(QLatin1String("bold")).toBool();
        c.font.italic = f.value(QLatin1String("italic")).toBool();
    }
    c.alignment = alignmentOf(o.value(QLatin1String("align")).toString());
    if (o.contains(QLatin1String("colour")))
        c.colour = QColor(o.value(QLatin1String("colour")).toString());
    if (o.contains(QLatin1String("fill")))
        c.fill = QColor(o.value(QLatin1String("fill")).toString());
    c.penWidth = o.value(QLatin1String("pen")).toDouble(c.penWidth);
    c.radius = o.value(QLatin1String("radius")).toDouble(c.radius);
    // Read whatever the kind is, so an unknown word throws even in a component that does not use
    // it.
    c.system = valueOf(SystemKinds, o.value(QLatin1String("system")), SystemValueKind::PageNumber, "system value");
    c.calc = valueOf(CalcKinds, o.value(QLatin1String("calc")), CalcKind::Count, "calculation");
    c.visible = o.value(QLatin1String("visible")).toBool(true);
    return c;
}

} // namespace

// Returns the first match or nullptr. The pointer leads into this band's list, so adding or
// removing components invalidates it. The non-const loop detaches a shared QList first, which
// keeps changes made through the pointer out of earlier copies of the band.
TReportComponent* TReportBand::component(const QString& n)
{
    for (auto& c : components)
        if (c.name == n)
            return &c;
    return nullptr;
}

QSizeF TReportTemplate::pageSizeMM() const
{
    const QSizeF s = QPageSize(paper).size(QPageSize::Millimeter);
    return landscape ? s.transposed() : s;
}

// Margins are taken off after the page is turned. Portrait A4 with margins of 10 gives a rectangle
// at (10, 10), 190 wide and 277 high.
QRectF TReportTemplate::printableMM() const
{
    const QSizeF s = pageSizeMM();
    return QRectF(margins.left(), margins.top(), s.width() - margins.left() - margins.right(),
                  s.height() - margins.top() - margins.bottom());
}

TReportBand* TReportTemplate::band(const QString& n)
{
    for (auto& b : bands)
        if (b.name == n)
            return &b;
    return nullptr;
}

// Bands are searched in list order, so the earlier band wins if a name is repeated. Changing the
// band list or the component list invalidates the pointer.
TReportComponent* TReportTemplate::component(const QString& n)
{
    for (auto& b : bands)
        if (auto* c = b.component(n))
            return c;
    return nullptr;
}

QJsonObject TReportTemplate::toJson() const
{
    QJsonObject o;
    o[QLatin1String("format")] = QStringLiteral("hollowmere-report");
    o[QLatin1String("version")] = CurrentVersion;
    o[QLatin1String("name")] = name;
    o[QLatin1String("documentName")] = documentName;
    o[QLatin1String("paper")] = nameOf(Papers, paper);
    o[QLatin1String("landscape")] = landscape;
    o[QLatin1String("margins")] = QJsonArray{margins.left(), margins.top(), margins.right(), margins.bottom()};
    // Without positions the key is left out, width included; fromJson then reads an empty object
    // and active() stays false.
    if (columns.active()) {
        QJsonArray positions;
        for (double x : columns.positions)
            positions.append(x);
        o[QLatin1String("columns")] = QJsonObject{{QLatin1String("positions"), positions},
                                                  {QLatin1String("width"), columns.width}};
    }
    QJsonArray bandsJson;
    for (const auto& b : bands) {
        QJsonObject bo;
        bo[QLatin1String("kind")] = nameOf(BandKinds, b.kind);
        bo[QLatin1String("name")] = b.name;
        bo[QLatin1String("height")] = b.height;
        if (!b.groupField.isEmpty())
            bo[QLatin1String("groupField")] = b.groupField;
        if (!b.dataSet.isEmpty())
            bo[QLatin1String("dataSet")] = b.dataSet;
        if (!b.visible)
            bo[QLatin1String("visible")] = false;
        QJsonArray comps;
        for (const auto& c : b.components)
            comps.append(componentJson(c));
        bo[QLatin1String("components")] = comps;
        bandsJson.append(bo);
    }
    o[QLatin1String("bands")] = bandsJson;
    return o;
}

QByteArray TReportTemplate::toJsonText() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
}

TReportTemplate TReportTemplate::fromJson(const QJsonObject& o)
{
    if (o.value(QLatin1String("format")).toString() != QLatin1String("hollowmere-report"))
        throw std::runtime_error("Not a report layout");
    // A missing or non-numeric version becomes 0 and is refused. Older versions from 1 up pass, so
    // raising CurrentVersion obliges this reader to go on understanding them.
    const int version = o.value(QLatin1String("version")).toInt();
    if (version < 1 || version > CurrentVersion)
        throw std::runtime_error("Report layout version " + std::to_string(version) + " is not supported");
    TReportTemplate t;
    t.name = o.value(QLatin1String("name")).toString();
    t.documentName = o.value(QLatin1String("documentName")).toString();
    t.paper = valueOf(Papers, o.value(QLatin1String("paper")), QPageSize::A4, "paper");
    t.landscape = o.value(QLatin1String("landscape")).toBool();
    const QJsonArray m = o.value(QLatin1String("margins")).toArray();
    // Left, top, right, bottom, as toJson writes them. Another length leaves the default margins
    // in place.
    if (m.size() == 4)
        t.margins = QMarginsF(m[0].toDouble(), m[1].toDouble(), m[2].toDouble(), m[3].toDouble());
    const QJsonObject columns = o.value(QLatin1String("columns")).toObject();
    for (const auto& x : columns.value(QLatin1String("positions")).toArray())
        t.columns.positions.append(x.toDouble());
    t.columns.width = columns.value(QLatin1String("width")).toDouble();
    for (const auto& bv : o.value(QLatin1String("bands")).toArray()) {
        const QJsonObject bo = bv.toObject();
        TReportBand b;
        b.kind = valueOf(BandKinds, bo.value(QLatin1String("kind")), BandKind::Detail, "band kind");
        b.name = bo.value(QLatin1String("name")).toString();
        b.height = bo.value(QLatin1String("height")).toDouble(b.height);
        b.groupField = bo.value(QLatin1String("groupField")).toString();
        b.dataSet = bo.value(QLatin1String("dataSet")).toString();
        b.visible = bo.value(QLatin1String("visible")).toBool(true);
        for (const auto& cv : bo.value(QLatin1String("components")).toArray())
            b.components.append(componentOf(cv.toObject()));
        t.bands.append(b);
    }
    return t;
}

// A failed parse gives a null document, for which isObject is false just as for a top-level array.
// Exceptions from fromJson pass through to the caller.
TReportTemplate TReportTemplate::fromJsonText(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (!doc.isObject())
        throw std::runtime_error("Report layout is not valid JSON: " + error.errorString().toStdString());
    return fromJson(doc.object());
}

} // namespace hlm::report
