/*
 * Turns the body of a Word document into a QTextDocument for editing and writes it back into the
 * same package. fromBytes or blank fills the package and the XML tree; convertLegacy, putImages
 * and fillTextBoxFields alter that tree and must run before load to take effect. load walks the
 * tree with Reader, which clones what the editor can't express into Impl::kept and puts the
 * indexes into the text formats. save walks the edited document with Writer, which looks the
 * indexes up, so it needs the TDocxBody that loaded it. bandHtml and printable reuse Reader for
 * headers, footers and printing.
 */
#include "letters/NewWordDocx.h"

#include "letters/WordTemplate.h"
#include "platform/office/OoxmlParts.h"
#include "platform/text/LetterDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

namespace hlm::letters {

namespace {

using ooxml::readPart;

const QString W = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
// Office drawings are measured in EMU, 914400 to the inch; at 96 pixels to the inch that makes
// 9525 for a pixel.
constexpr double EmuPerPixel = 9525.0;
// Prefix of the resource name of a picture read from the package; what follows it is the part's
// name, which relationshipFor and bandHtml cut out again to fetch the bytes.
const QString PartScheme = QStringLiteral("docx-part:");
// Prefix of the names addPicture gives out; the whole name is the key into Impl::pictures.
const QString NewScheme = QStringLiteral("docx-new:");

// The direct child elements, without text nodes. The list is a snapshot of pointers: it does not
// follow later insertions, and an entry must not be used once its node has been taken out and
// destroyed.
QList<XmlNode*> elements(XmlNode& node)
{
    QList<XmlNode*> out;
    for (auto& c : node.children)
        if (c->kind == XmlNode::Kind::Element)
            out.append(c.get());
    return out;
}

// Sets a child element where the schema's sequence puts it (order lists the
// names in that sequence); an absent value removes it.
void setOrdered(XmlNode& parent, const QString& name, const std::optional<QList<QPair<QString, QString>>>& attributes,
                const QStringList& order)
{
    // Backwards, so that taking a child out does not shift the ones still to be looked at.
    for (int i = int(parent.children.size()) - 1; i >= 0; --i)
        if (parent.children[i]->is(name))
            parent.takeChild(i);
    if (!attributes)
        return;
    // The new element goes in front of the first one that ranks higher. With w:b (2) and w:sz (23)
    // present, w:i (4) is put between them. An element the order does not list ranks -1 and is
    // passed over; when nothing ranks higher the new one goes last.
    const int rank = int(order.indexOf(name));
    int at = int(parent.children.size());
    for (size_t i = 0; i < parent.children.size(); ++i) {
        const int r = int(order.indexOf(parent.children[i]->name));
        if (parent.children[i]->kind == XmlNode::Kind::Element && r > rank) {
            at = int(i);
            break;
        }
    }
    parent.insert(at, XmlNode::element(name, *attributes));
}

// The children of w:rPr in the schema's sequence. setOrdered uses the positions in this list as
// ranks, so a name added here has to stand at its place in the schema and not at the end.
const QStringList RunOrder = {
    "w:rStyle", "w:rFonts", "w:b", "w:bCs", "w:i", "w:iCs", "w:caps", "w:smallCaps", "w:strike", "w:dstrike",
    "w:outline", "w:shadow", "w:emboss", "w:imprint", "w:noProof", "w:snapToGrid", "w:vanish", "w:webHidden",
    "w:color", "w:spacing", "w:w", "w:kern", "w:position", "w:sz", "w:szCs", "w:highlight", "w:u", "w:effect",
    "w:bdr", "w:shd", "w:fitText", "w:vertAlign", "w:rtl", "w:cs", "w:em", "w:lang", "w:eastAsianLayout",
    "w:specVanish", "w:oMath", "w:rPrChange"};
// The same for w:pPr. Through it a new w:jc lands behind w:spacing and w:ind but in front of w:rPr
// and w:sectPr.
const QStringList ParaOrder = {
    "w:pStyle", "w:keepNext", "w:keepLines", "w:pageBreakBefore", "w:framePr", "w:widowControl", "w:numPr",
    "w:suppressLineNumbers", "w:pBdr", "w:shd", "w:tabs", "w:suppressAutoHyphens", "w:kinsoku", "w:wordWrap",
    "w:overflowPunct", "w:topLinePunct", "w:autoSpaceDE", "w:autoSpaceDN", "w:bidi", "w:adjustRightInd",
    "w:snapToGrid", "w:spacing", "w:ind", "w:contextualSpacing", "w:mirrorIndents", "w:suppressOverlap", "w:jc",
    "w:textDirection", "w:textAlignment", "w:textboxTightWrap", "w:outlineLvl", "w:divId", "w:cnfStyle", "w:rPr",
    "w:sectPr", "w:pPrChange"};

// An on/off property is on by its mere presence: w:b without a value means bold, w:b with "0",
// "false" or "off" means not bold, and a missing element gives false. Callers that must tell "off"
// from "not said" test for the element first.
bool onOff(const XmlNode* n)
{
    if (!n)
        return false;
    const QString v = n->attribute(QStringLiteral("w:val"));
    return v.isEmpty() || (v != QLatin1String("0") && v != QLatin1String("false") && v != QLatin1String("off"));
}

// The character format a run's own properties give (only what they set).
QTextCharFormat charFormatOf(const XmlNode* rPr)
{
    // A property is set on the format just when its element is present. That difference matters:
    // an unset property is inherited from the document's font, and applyCharFormat compares what
    // is set before and after to find the user's changes.
    QTextCharFormat f;
    if (!rPr)
        return f;
    if (const XmlNode* n = rPr->child(QStringLiteral("w:b")))
        f.setFontWeight(onOff(n) ? QFont::Bold : QFont::Normal);
    if (const XmlNode* n = rPr->child(QStringLiteral("w:i")))
        f.setFontItalic(onOff(n));
    if (const XmlNode* n = rPr->child(QStringLiteral("w:strike")))
        f.setFontStrikeOut(onOff(n));
    // Any value other than "none" shows as a plain underline, so a wavy or double one looks single
    // in the editor. It is still written back as it was, because applyCharFormat leaves an
    // unchanged property alone.
    if (const XmlNode* n = rPr->child(QStringLiteral("w:u")))
        f.setFontUnderline(n->attribute(QStringLiteral("w:val")) != QLatin1String("none"));
    // Word counts font sizes in half points: 22 is 11 pt, 23 is 11.5 pt. Zero or an unreadable
    // number leaves the size unset.
    if (const XmlNode* n = rPr->child(QStringLiteral("w:sz")); n && n->attribute(QStringLiteral("w:val")).toInt() > 0)
        f.setFontPointSize(n->attribute(QStringLiteral("w:val")).toInt() / 2.0);
    if (const XmlNode* n = rPr->child(QStringLiteral("w:color"))) {
        const QString v = n->attribute(QStringLiteral("w:val"));
        // Only a six-digit colour is taken over. The value "auto" has four letters and leaves the
        // colour unset.
        if (v.size() == 6)
            f.setForeground(QColor(QLatin1Char('#') + v));
    }
    if (const XmlNode* n = rPr->child(QStringLiteral("w:rFonts")); n && n->hasAttribute(QStringLiteral("w:ascii")))
        f.setFontFamilies({n->attribute(QStringLiteral("w:ascii"))});
    if (const XmlNode* n = rPr->child(QStringLiteral("w:vertAlign"))) {
        const QString v = n->attribute(QStringLiteral("w:val"));
        f.setVerticalAlignment(v == QLatin1String("superscript") ? QTextCharFormat::AlignSuperScript
                               : v == QLatin1String("subscript") ? QTextCharFormat::AlignSubScript
                                                                  : QTextCharFormat::AlignNormal);
    }
    return f;
}

using Attrs = std::optional<QList<QPair<QString, QString>>>;

// Three outcomes for setOrdered: no value when the property is unset, which removes the element so
// that the style decides; an empty attribute list for "on", giving a bare element; and w:val "0"
// for "off", which is needed to overrule a bold style, for one.
Attrs onOffAttrs(const QTextCharFormat& f, int property, bool value)
{
    if (!f.hasProperty(property))
        return std::nullopt;
    return value ? QList<QPair<QString, QString>>{} : QList<QPair<QString, QString>>{{"w:val", "0"}};
}

// Writes what the editor edits of a run into its properties; what it does not
// edit stays as read. A property the user did not change is left as written.
void applyCharFormat(XmlNode& rPr, const QTextCharFormat& f)
{
    // The properties are read back in the same way load read them, so the comparison shows just
    // what differs in the editor. An element whose detail the editor can't show, such as a wavy
    // underline, reads the same on both sides and is not touched.
    const QTextCharFormat was = charFormatOf(&rPr);
    // Differs in being set at all or in value. Both are needed: bold switched off explicitly and
    // bold not mentioned are different things to Word.
    auto changed = [&](int p) { return f.hasProperty(p) != was.hasProperty(p) || f.property(p) != was.property(p); };
    // Word knows just bold or not, so weights from DemiBold up become bold and lighter ones become
    // an explicit "off".
    if (changed(QTextFormat::FontWeight))
        setOrdered(rPr, QStringLiteral("w:b"), onOffAttrs(f, QTextFormat::FontWeight, f.fontWeight() >= QFont::DemiBold), RunOrder);
    if (changed(QTextFormat::FontItalic))
        setOrdered(rPr, QStringLiteral("w:i"), onOffAttrs(f, QTextFormat::FontItalic, f.fontItalic()), RunOrder);
    if (changed(QTextFormat::FontStrikeOut))
        setOrdered(rPr, QStringLiteral("w:strike"), onOffAttrs(f, QTextFormat::FontStrikeOut, f.fontStrikeOut()), RunOrder);
    // Qt notes underlining under two properties, and a format may carry either, so a change in one
    // of them is enough.
    if (changed(QTextFormat::TextUnderlineStyle) || changed(QTextFormat::FontUnderline)) {
        Attrs a;
        if (f.hasProperty(QTextFormat::TextUnderlineStyle) || f.hasProperty(QTextFormat::FontUnderline))
            a = QList<QPair<QString, QString>>{{"w:val", f.fontUnderline() ? "single" : "none"}};
        setOrdered(rPr, QStringLiteral("w:u"), a, RunOrder);
    }
    if (changed(QTextFormat::FontPointSize)) {
        Attrs a;
        // Back to half points: 11.5 pt is written as 23. Sizes between half points are rounded.
        if (f.hasProperty(QTextFormat::FontPointSize))
            a = QList<QPair<QString, QString>>{{"w:val", QString::number(qRound(f.fontPointSize() * 2))}};
        setOrdered(rPr, QStringLiteral("w:sz"), a, RunOrder);
        // w:szCs is the size for complex scripts; it gets the same value, or is removed as well,
        // so that the two don't drift apart.
        setOrdered(rPr, QStringLiteral("w:szCs"), a, RunOrder);
    }
    if (changed(QTextFormat::ForegroundBrush)) {
        Attrs a;
        // QColor names a colour "#c00000"; Word wants it without the "#", here as "C00000".
        if (f.hasProperty(QTextFormat::ForegroundBrush))
            a = QList<QPair<QString, QString>>{{"w:val", f.foreground().color().name().mid(1).toUpper()}};
        setOrdered(rPr, QStringLiteral("w:color"), a, RunOrder);
    }
    // The old w:rFonts is replaced whole, not amended. Theme font attributes, which take
    // precedence over a named font, disappear with it, so the family the user chose takes effect.
    if (changed(QTextFormat::FontFamilies)) {
        Attrs a;
        if (f.hasProperty(QTextFormat::FontFamilies) && !f.fontFamilies().toStringList().isEmpty()) {
            const QString family = f.fontFamilies().toStringList().first();
            a = QList<QPair<QString, QString>>{{"w:ascii", family}, {"w:hAnsi", family}, {"w:cs", family}};
        }
        setOrdered(rPr, QStringLiteral("w:rFonts"), a, RunOrder);
    }
    if (changed(QTextFormat::TextVerticalAlignment)) {
        Attrs a;
        // Normal position is expressed by leaving the element out, so going back from superscript
        // removes w:vertAlign.
        if (f.hasProperty(QTextFormat::TextVerticalAlignment) && f.verticalAlignment() != QTextCharFormat::AlignNormal)
            a = QList<QPair<QString, QString>>{
                {"w:val", f.verticalAlignment() == QTextCharFormat::AlignSuperScript ? "superscript" : "subscript"}};
        setOrdered(rPr, QStringLiteral("w:vertAlign"), a, RunOrder);
    }
}

// Looks at the paragraph's own w:jc; a missing or unknown value counts as left. Writer::paragraph
// calls it again on the kept properties to see whether the user changed the alignment, so both
// sides have to go through this one mapping.
Qt::Alignment alignmentOf(const XmlNode* pPr)
{
    const XmlNode* jc = pPr ? pPr->child(QStringLiteral("w:jc")) : nullptr;
    const QString v = jc ? jc->attribute(QStringLiteral("w:val")) : QString();
    if (v == QLatin1String("center"))
        return Qt::AlignHCenter;
    if (v == QLatin1String("right") || v == QLatin1String("end"))
        return Qt::AlignRight;
    if (v == QLatin1String("both") || v == QLatin1String("distribute"))
        return Qt::AlignJustify;
    return Qt::AlignLeft;
}

QString shortText(QString text)
{
    // Line breaks and runs of blanks become single blanks. Up to 30 characters stay whole; a text
    // of 40 is cut to its first 28 and three dots.
    text = text.simplified();
    return text.size() > 30 ? text.left(28) + QStringLiteral("...") : text;
}

// What a kept element's grey box says.
QString keptLabel(XmlNode& n)
{
    // An empty label makes the object invisible: TKeptObjectPainter gives it no size and draws
    // nothing. These markers have nothing to show but must keep their place in the text, so that
    // save writes them back there.
    if (n.is(QStringLiteral("w:bookmarkStart")) || n.is(QStringLiteral("w:bookmarkEnd")) || n.is(QStringLiteral("w:proofErr"))
        || n.is(QStringLiteral("w:permStart")) || n.is(QStringLiteral("w:permEnd")) || n.is(QStringLiteral("w:lastRenderedPageBreak"))
        || n.is(QStringLiteral("w:commentRangeStart")) || n.is(QStringLiteral("w:commentRangeEnd")))
        return {};
    if (n.is(QStringLiteral("w:r"))) {
        const QList<XmlNode*> kids = elements(n);
        for (XmlNode* k : kids) {
            if (k->is(QStringLiteral("w:rPr")))
                continue;
            // The pieces of a field that was not read as a whole are invisible as well; the
            // field's result between them stays ordinary text.
            if (k->is(QStringLiteral("w:fldChar")) || k->is(QStringLiteral("w:instrText")) || k->is(QStringLiteral("w:lastRenderedPageBreak")))
                return {};
            if (k->is(QStringLiteral("w:br")))
                return QStringLiteral("Page break");
        }
    }
    // Has to come before the test for wp:anchor: a floating text box sits inside an anchor too and
    // would be labelled a picture.
    if (!n.descendants(QStringLiteral("w:txbxContent")).isEmpty())
        return QStringLiteral("Text box: ") + shortText(n.textContent());
    if (!n.descendants(QStringLiteral("wp:anchor")).isEmpty() || !n.descendants(QStringLiteral("v:shape")).isEmpty()) {
        const QList<XmlNode*> docPr = n.descendants(QStringLiteral("wp:docPr"));
        return QStringLiteral("Floating picture") + (docPr.isEmpty() ? QString() : QStringLiteral(": ") + docPr.first()->attribute(QStringLiteral("name")));
    }
    if (n.is(QStringLiteral("w:tbl")))
        return QStringLiteral("Table: ") + shortText(n.textContent());
    const QString text = shortText(n.textContent());
    return text.isEmpty() ? QStringLiteral("Kept") : text;
}

// The instruction of the field that begins with the first run. Word may spread it over several
// runs, so their texts are joined up to the "separate" mark. Depth keeps nested fields out: inside
// an inner field it is 2, and neither its text nor its "separate" counts.
QString instructionOf(const QList<XmlNode*>& runs)
{
    QString instr;
    int depth = 0;
    for (XmlNode* r : runs) {
        const QString t = FieldCharType(*r);
        if (t == QLatin1String("begin"))
            ++depth;
        else if (t == QLatin1String("end"))
            --depth;
        else if (t == QLatin1String("separate") && depth == 1)
            break;
        else if (depth == 1)
            if (const XmlNode* i = r->child(QStringLiteral("w:instrText")))
                instr += i->textContent();
    }
    return instr;
}

// The name of a DOCVARIABLE instruction; empty for any other field.
QString docVariableName(const QString& instruction)
{
    // The first word has to be DOCVARIABLE in any case, the second is the name, and switches
    // behind it are ignored: DOCVARIABLE "Client" \* MERGEFORMAT gives Client.
    const QStringList words = instruction.simplified().split(QLatin1Char(' '));
    if (words.size() < 2 || words.first().toUpper() != QLatin1String("DOCVARIABLE"))
        return {};
    QString name = words.at(1);
    if (name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')) && name.size() > 1)
        name = name.mid(1, name.size() - 2);
    return name;
}

// Without xml:space="preserve" Word drops blanks at the ends of a text, and words on both sides of
// a run border would grow together.
std::unique_ptr<XmlNode> textElement(const QString& name, const QString& text)
{
    auto t = XmlNode::element(name, {{QStringLiteral("xml:space"), QStringLiteral("preserve")}});
    t->append(XmlNode::textNode(text));
    return t;
}

// One run with a field mark of the given type. The properties are cloned, so the caller can pass
// the same ones for begin, separate and end; null leaves them out.
std::unique_ptr<XmlNode> fieldCharRun(const XmlNode* rPr, const QString& type)
{
    auto r = XmlNode::element(QStringLiteral("w:r"));
    if (rPr)
        r->append(rPr->clone());
    r->append(XmlNode::element(QStringLiteral("w:fldChar"), {{QStringLiteral("w:fldCharType"), type}}));
    return r;
}

// Size of the first wp:extent in pixels, so an extent of 952500 gives 100. Without an extent the
// result is an invalid QSize with a width of -1, which the callers test for before they use it.
QSize pixelSizeOf(XmlNode& drawing)
{
    const QList<XmlNode*> extents = drawing.descendants(QStringLiteral("wp:extent"));
    if (extents.isEmpty())
        return {};
    return QSize(qRound(extents.first()->attribute(QStringLiteral("cx")).toDouble() / EmuPerPixel),
                 qRound(extents.first()->attribute(QStringLiteral("cy")).toDouble() / EmuPerPixel));
}

// Tells a PNG by its first bytes and takes the rest for JPEG. The result also completes the
// content type "image/...", so it has to be "jpeg" and not "jpg".
QString extensionOf(const QByteArray& bytes)
{
    return bytes.startsWith("\x89PNG") ? QStringLiteral("png") : QStringLiteral("jpeg");
}

} // namespace

// --- the grey boxes ------------------------------------------------------------------------

QSizeF TKeptObjectPainter::intrinsicSize(QTextDocument*, int, const QTextFormat& format)
{
    // An object without a label takes no room, yet its character stays in the text: the cursor
    // steps over it and save finds it. With a label the box is the text's width plus 8 and its
    // height plus 2.
    const QString label = format.property(dpKeptLabel).toString();
    if (label.isEmpty())
        return QSizeF(0, 0);
    const QFontMetricsF metrics(format.toCharFormat().font());
    return QSizeF(metrics.horizontalAdvance(label) + 8, metrics.height() + 2);
}

void TKeptObjectPainter::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format)
{
    const QString label = format.property(dpKeptLabel).toString();
    if (label.isEmpty())
        return;
    // The painter belongs to the layout, which goes on using it for the text around the box, so
    // pen, brush and font are put back at the end.
    painter->save();
    painter->setPen(QColor(150, 150, 150));
    painter->setBrush(QColor(225, 225, 225));
    // Moved in by half a pixel so that the outline lies inside the rectangle the layout reserved.
    painter->drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    painter->setPen(QColor(70, 70, 70));
    painter->setFont(format.toCharFormat().font());
    painter->drawText(rect, Qt::AlignCenter, label);
    painter->restore();
}

void TKeptObjectPainter::install(QTextDocument& doc)
{
    // The document is the painter's parent and deletes it. Handlers belong to one document's
    // layout, so each document that is to show the boxes needs its own call.
    auto* painter = new TKeptObjectPainter(&doc);
    doc.documentLayout()->registerHandler(KeptObjectType, painter);
}

// --- the package ---------------------------------------------------------------------------

struct TDocxBody::Impl {
    // The main part's tree. Empty until fromBytes has filled it; the other methods dereference it
    // without a test.
    std::optional<XmlTree> document;
    // Clones of what the editor can't hold. An entry's position is its id in the text formats, so
    // entries are only ever appended: the same id may stand in copied text or come back by undo,
    // and it must go on meaning the same node.
    std::vector<std::unique_ptr<XmlNode>> kept;
    QHash<QString, QByteArray> pictures; // docx-new: names and their bytes
    int serial = 0;
    // Counts upwards only. It numbers the names of addPicture and the drawing ids of pictures
    // Writer::picture builds, so neither is given out twice by one body.
    int pictureIds = 0;

    // Stores a copy and returns its index, the first being 0. The original may be changed or
    // destroyed afterwards without harm to the copy.
    int keep(const XmlNode& node)
    {
        kept.push_back(node.clone());
        return int(kept.size()) - 1;
    }
    // Null for a format without the property, for something that is no number and for an index out
    // of range. The ok flag is needed because a missing property also converts to 0, which is a
    // real id. The pointer stays good while the list grows, as the list holds pointers to the
    // nodes.
    const XmlNode* keptNode(const QVariant& id) const
    {
        bool ok = false;
        const int i = id.toInt(&ok);
        return ok && i >= 0 && size_t(i) < kept.size() ? kept[size_t(i)].get() : nullptr;
    }
};

// The constructors, the assignment and the destructor are defined here because unique_ptr needs
// the complete Impl, which the header does not have.
TDocxBody::TDocxBody() : d(std::make_unique<Impl>()) {}
TDocxBody::TDocxBody(TDocxBody&&) noexcept = default;
TDocxBody& TDocxBody::operator=(TDocxBody&&) noexcept = default;
TDocxBody::~TDocxBody() = default;

// Opens the package through WordTemplate, finds the main part and parses it. Either everything
// later calls rely on is there, or nothing is returned.
std::optional<TDocxBody> TDocxBody::fromBytes(const QByteArray& docx, QString* error)
{
    std::optional<WordTemplate> t = WordTemplate::fromBytes(docx, error);
    if (!t)
        return std::nullopt;
    TDocxBody body;
    body.m_package = t->package();
    body.m_mainPart = QStringLiteral("word/document.xml");
    // The main part need not be word/document.xml; the package's own relationships name it. The
    // usual name stays in force when they are missing or don't lead to a part.
    if (std::optional<XmlTree> rels = readPart(body.m_package, QStringLiteral("_rels/.rels")))
        if (XmlNode* top = TopElement(*rels))
            for (XmlNode* r : elements(*top))
                if (r->attribute(QStringLiteral("Type")).endsWith(QLatin1String("/officeDocument"))) {
                    // A target with a leading slash counts from the root of the package, while
                    // part names here have none: "/word/document.xml" becomes "word/document.xml".
                    QString target = r->attribute(QStringLiteral("Target"));
                    if (target.startsWith(QLatin1Char('/')))
                        target = target.mid(1);
                    // A target that is no acceptable entry name, or that the package does not
                    // contain, is passed over and the earlier choice stands.
                    if (OoxmlPackage::isSafeEntryName(target) && body.m_package.has(target))
                        body.m_mainPart = target;
                }
    body.d->document = readPart(body.m_package, body.m_mainPart, error);
    // load, save, bandHtml and others go straight through the top element to w:body without
    // testing either, so a document lacking one of them has to be turned away here.
    if (!body.d->document || !TopElement(*body.d->document)
        || !TopElement(*body.d->document)->child(QStringLiteral("w:body"))) {
        // readPart's own message is more precise and is kept; this one is for a part that parsed
        // but has no w:body.
        if (error && error->isEmpty())
            *error = QStringLiteral("The document has no body.");
        return std::nullopt;
    }
    return body;
}

// An empty document, put together as a package and then opened by fromBytes like any other, so
// both ways give the same state. The content types and relationships have to agree with the parts
// below: a part added here needs its entry in both.
TDocxBody TDocxBody::blank()
{
    OoxmlPackage p;
    p.setPart(QStringLiteral("[Content_Types].xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
              "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
              "wordprocessingml.document.main+xml\"/>"
              "<Override PartName=\"/word/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
              "wordprocessingml.styles+xml\"/>"
              "<Override PartName=\"/word/settings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
              "wordprocessingml.settings+xml\"/></Types>");
    p.setPart(QStringLiteral("_rels/.rels"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
              "officeDocument\" Target=\"word/document.xml\"/></Relationships>");
    p.setPart(QStringLiteral("word/_rels/document.xml.rels"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
              "styles\" Target=\"styles.xml\"/><Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/"
              "officeDocument/2006/relationships/settings\" Target=\"settings.xml\"/></Relationships>");
    // No space after paragraphs; A4 with margins of 12.7 mm, header and footer 6.35 mm from the edge.
    p.setPart(QStringLiteral("word/styles.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:docDefaults>"
              "<w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Liberation Sans\" w:hAnsi=\"Liberation Sans\" w:cs=\"Liberation Sans\"/>"
              "<w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/><w:lang w:val=\"en-GB\"/></w:rPr></w:rPrDefault>"
              "<w:pPrDefault><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault>"
              "</w:docDefaults><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
              "<w:qFormat/></w:style></w:styles>");
    // Tab stops are given in twentieths of a point: 720 is half an inch.
    p.setPart(QStringLiteral("word/settings.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
              "<w:defaultTabStop w:val=\"720\"/><w:compat/></w:settings>");
    // Page measures are twentieths of a point too: 11906 by 16838 is A4. With both margins of 720
    // off, 10466 is left for the text, the width Writer::table shares out among the columns of a
    // new table.
    p.setPart(QStringLiteral("word/document.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
              "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
              "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
              "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body><w:p/>"
              "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"720\" w:right=\"720\" w:bottom=\"720\" "
              "w:left=\"720\" w:header=\"360\" w:footer=\"360\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>");
    std::optional<TDocxBody> body = fromBytes(p.toBytes());
    // The result is used without a test, so the parts above must always make a document fromBytes
    // accepts.
    return std::move(*body);
}

// Registers a picture the user adds and returns the name to put into the image format,
// "docx-new:1" for the first. The document gets the decoded image for display; the bytes as given
// are kept beside it, so relationshipFor can write them without encoding them again.
QString TDocxBody::addPicture(QTextDocument& doc, const QByteArray& bytes)
{
    const QString name = NewScheme + QString::number(++d->pictureIds);
    d->pictures.insert(name, bytes);
    doc.addResource(QTextDocument::ImageResource, QUrl(name), QImage::fromData(bytes));
    return name;
}

// Rewrites an older template's placeholders into the present ones and returns how many were
// changed. It works on the tree, so it belongs before load; what load has cloned by then is no
// longer affected.
int TDocxBody::convertLegacy()
{
    XmlNode* top = TopElement(*d->document);
    int changed = 0;
    // Pictures: drawings named by an older template.
    WalkElements(*top, [&](XmlNode& n) {
        if (!n.is(QStringLiteral("w:drawing")))
            return;
        const QList<XmlNode*> docPrs = n.descendants(QStringLiteral("wp:docPr"));
        if (docPrs.isEmpty())
            return;
        // An empty result means the drawing does not carry an older name and stays as it is.
        const QString item = LegacyPictureName(docPrs.first()->attribute(QStringLiteral("name")));
        if (item.isEmpty())
            return;
        // The name stands twice in a drawing. putImages looks for the one in wp:docPr; the
        // picture's own is kept the same.
        docPrs.first()->setAttribute(QStringLiteral("name"), item);
        for (XmlNode* c : n.descendants(QStringLiteral("pic:cNvPr")))
            c->setAttribute(QStringLiteral("name"), item);
        if (const TFieldEntry* entry = NewWordEntry(item)) {
            const QList<XmlNode*> blips = n.descendants(QStringLiteral("a:blip"));
            if (!blips.isEmpty()) {
                // The placeholder goes into a part of its own and the blip is pointed at it. The
                // old media part is left alone, since another drawing may use it.
                const QString media = m_package.freePartName(QStringLiteral("word/media"), QStringLiteral("hlm-placeholder"), QStringLiteral("png"));
                m_package.setPart(media, PlaceholderPng(*entry));
                ooxml::ensureDefaultContentType(m_package, QStringLiteral("png"), QStringLiteral("image/png"));
                blips.first()->setAttribute(QStringLiteral("r:embed"),
                                            ooxml::addRelationship(m_package, m_mainPart, QLatin1String(ooxml::RelImage), media));
            }
        }
        ++changed;
    });
    // Text inserts: complex fields and simple ones.
    QList<XmlNode*> open;
    // Two stacks that grow and shrink together, one entry for each field still open: its begin
    // mark and its instruction texts. Nested fields thus collect their texts separately, and the
    // inner one ends first.
    QList<QList<XmlNode*>> instrs;
    WalkElements(*top, [&](XmlNode& n) {
        if (n.is(QStringLiteral("w:fldSimple"))) {
            const QString item = LegacyIncludeTextName(n.attribute(QStringLiteral("w:instr")));
            if (!item.isEmpty()) {
                // The blanks around the instruction are how Word writes it too; docVariableName
                // ignores them when the field is read.
                n.setAttribute(QStringLiteral("w:instr"), QStringLiteral(" DOCVARIABLE %1 ").arg(item));
                ++changed;
            }
            return;
        }
        const QString type = FieldCharType(n);
        if (type == QLatin1String("begin")) {
            open.append(&n);
            instrs.append(QList<XmlNode*>());
        } else if (type == QLatin1String("end") && !open.isEmpty()) {
            open.removeLast();
            const QList<XmlNode*> parts = instrs.takeLast();
            QString instruction;
            for (XmlNode* p : parts)
                instruction += p->textContent();
            const QString item = LegacyIncludeTextName(instruction);
            if (item.isEmpty() || parts.isEmpty())
                return;
            // The instruction may be spread over several elements. All are emptied and the new one
            // goes into the first, so the field's runs and their formatting stay and no rest of
            // the old instruction is left behind.
            for (XmlNode* p : parts) {
                while (!p->children.empty())
                    p->takeChild(0);
            }
            parts.first()->append(XmlNode::textNode(QStringLiteral(" DOCVARIABLE %1 ").arg(item)));
            // The new text begins and ends with a blank, which would be lost without this.
            parts.first()->setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            ++changed;
        } else if (type == QLatin1String("separate") && !open.isEmpty()) {
            open.last() = nullptr; // the instruction is complete
        } else if (n.is(QStringLiteral("w:instrText")) && !open.isEmpty() && open.last()) {
            // Only until the "separate" mark: after it the entry is null, and texts met in the
            // result are not taken for the instruction.
            instrs.last().append(&n);
        }
    });
    return changed;
}

// Puts pictures into the drawings that bear their names and returns the number of drawings
// changed. Only the blip's relationship is exchanged; the extent is not, so the new picture is
// shown in the size of the old one. Has to run before load, which shows the pictures and clones
// the drawings that save writes back.
int TDocxBody::putImages(const QList<TNewWordImage>& images)
{
    int put = 0;
    WalkElements(*TopElement(*d->document), [&](XmlNode& n) {
        if (!n.is(QStringLiteral("w:drawing")))
            return;
        const QList<XmlNode*> docPrs = n.descendants(QStringLiteral("wp:docPr"));
        const QList<XmlNode*> blips = n.descendants(QStringLiteral("a:blip"));
        if (docPrs.isEmpty() || blips.isEmpty())
            return;
        const QString name = docPrs.first()->attribute(QStringLiteral("name"));
        if (name.isEmpty())
            return;
        // The first picture with the drawing's exact name and some bytes is taken. One without
        // bytes does not count, and the drawing keeps what it has.
        for (const TNewWordImage& i : images)
            if (i.IName == name && !i.LargeImage.isEmpty()) {
                const QString ext = extensionOf(i.LargeImage);
                const QString media = m_package.freePartName(QStringLiteral("word/media"), QStringLiteral("hlm-picture"), ext);
                m_package.setPart(media, i.LargeImage);
                ooxml::ensureDefaultContentType(m_package, ext, QStringLiteral("image/") + ext);
                blips.first()->setAttribute(QStringLiteral("r:embed"),
                                            ooxml::addRelationship(m_package, m_mainPart, QLatin1String(ooxml::RelImage), media));
                ++put;
                // Leaves the visitor for this drawing; the walk goes on, so several drawings of
                // the same name are all filled.
                return;
            }
    });
    return put;
}

// Fills the DOCVARIABLE fields inside text boxes, directly in the tree, and returns how many. The
// editor keeps a text box as one grey object and never reaches the fields in it, so load's own
// filling does not cover them. The field itself stays and just its result is replaced.
int TDocxBody::fillTextBoxFields(const DocVariableValue& value)
{
    int filled = 0;
    auto resultRun = [](const XmlNode* rPr, const QString& text) {
        auto run = XmlNode::element(QStringLiteral("w:r"));
        if (rPr)
            run->append(rPr->clone());
        // One line per w:t with a w:br between them: "a\r\nb" gives a, break, b. A line break
        // inside w:t would be shown as a blank.
        const QStringList lines = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                run->append(XmlNode::element(QStringLiteral("w:br")));
            run->append(textElement(QStringLiteral("w:t"), lines.at(i)));
        }
        return run;
    };
    auto textOf = [&](const QString& name) -> std::optional<QString> {
        // No value for a name, or no source of values at all, leaves the field with the result
        // stored in the document. A rich value contributes its plain text here.
        const std::optional<TNewWordValue> v = value ? value(NormaliseNewWordName(name)) : std::nullopt;
        return v ? std::optional<QString>(v->text) : std::nullopt;
    };
    for (XmlNode* box : TopElement(*d->document)->descendants(QStringLiteral("w:txbxContent")))
        for (XmlNode* p : box->descendants(QStringLiteral("w:p"))) {
            for (XmlNode* simple : p->descendants(QStringLiteral("w:fldSimple"))) {
                const QString name = docVariableName(simple->attribute(QStringLiteral("w:instr")));
                const std::optional<QString> text = name.isEmpty() ? std::nullopt : textOf(name);
                if (!text)
                    continue;
                const QList<XmlNode*> runs = simple->descendants(QStringLiteral("w:r"));
                // Built before the children are removed: the run properties point into the first
                // of them.
                auto run = resultRun(runs.isEmpty() ? nullptr : runs.first()->child(QStringLiteral("w:rPr")), *text);
                while (!simple->children.empty())
                    simple->takeChild(0);
                simple->append(std::move(run));
                ++filled;
            }
            // Complex fields whose runs stand in this paragraph, from the last.
            const QList<XmlNode*> kids = elements(*p);
            for (int i = int(kids.size()) - 1; i >= 0; --i) {
                if (FieldCharType(*kids.at(i)) != QLatin1String("begin"))
                    continue;
                // Finds the field's own marks. With begin at 0, instruction at 1, separate at 2,
                // results at 3 and 4 and end at 5, separate is 2 and end is 5. Marks of a nested
                // field are at depth 2 and don't count.
                int depth = 0, separate = -1, end = -1;
                for (int j = i; j < kids.size() && end < 0; ++j) {
                    const QString t = FieldCharType(*kids.at(j));
                    if (t == QLatin1String("begin"))
                        ++depth;
                    else if (t == QLatin1String("separate") && depth == 1)
                        separate = j;
                    else if (t == QLatin1String("end") && --depth == 0)
                        end = j;
                }
                // A field that ends in another paragraph, or has no result part to fill, is left
                // as it is.
                if (end < 0 || separate < 0)
                    continue;
                const QString name = docVariableName(instructionOf(kids.mid(i, end - i + 1)));
                const std::optional<QString> text = name.isEmpty() ? std::nullopt : textOf(name);
                if (!text)
                    continue;
                // The new result takes its look from the first run of the old one. With nothing
                // between separate and end it gets no properties of its own.
                const XmlNode* rPr = separate + 1 < end ? kids.at(separate + 1)->child(QStringLiteral("w:rPr")) : nullptr;
                auto run = resultRun(rPr, *text);
                // In the example above, 4 and 3 are taken out and the new run goes in right behind
                // 2. The marks themselves stay, so Word still sees a field.
                for (int j = end - 1; j > separate; --j)
                    p->takeChild(kids.at(j)->indexInParent());
                p->insert(kids.at(separate)->indexInParent() + 1, std::move(run));
                ++filled;
            }
        }
    return filled;
}

// --- reading the body ----------------------------------------------------------------------

namespace {

// Writes block-level XML into a document at a cursor, which every method moves on. What has no
// counterpart in the editor becomes a kept object or a format property with an index into
// Impl::kept. Besides the body it reads headers and footers for bandHtml and text boxes for
// printable.
struct Reader {
    TDocxBody::Impl& d;
    const OoxmlPackage& package;
    const QString& partName; // whose relationships name the pictures
    QTextDocument& doc;
    // May be empty; fields then show the result stored in the document.
    const DocVariableValue& value;
    bool shade;
    bool band = false; // a header or footer: page numbers show as the page layout's fields

    // PAGE and NUMPAGES of a header or footer.
    bool pageField(QTextCursor& c, const QString& instruction, const XmlNode* rPr)
    {
        // Returns false for what it does not handle, and the caller then keeps the field as an
        // object. PAGE \* MERGEFORMAT gives the keyword PAGE. The "1" is a stand-by text; the link
        // target tells the page layout which number belongs there.
        const QString keyword = instruction.simplified().section(QLatin1Char(' '), 0, 0).toUpper();
        if (!band || (keyword != QLatin1String("PAGE") && keyword != QLatin1String("NUMPAGES")))
            return false;
        QTextCharFormat f = charFormatOf(rPr);
        f.setAnchor(true);
        f.setAnchorHref(QLatin1String(PageFieldScheme) + (keyword == QLatin1String("PAGE") ? QStringLiteral("page") : QStringLiteral("pages")));
        c.insertText(QStringLiteral("1"), f);
        return true;
    }

    void keptObject(QTextCursor& c, const XmlNode& node, const QString& label)
    {
        // One character stands for the whole element. Each call stores a new clone, so two
        // neighbouring objects have different ids and Qt does not join them into one fragment.
        QTextCharFormat f;
        f.setObjectType(KeptObjectType);
        f.setProperty(dpKeptId, d.keep(node));
        f.setProperty(dpKeptLabel, label);
        c.insertText(QString(QChar::ObjectReplacementCharacter), f);
    }

    void field(QTextCursor& c, const QString& rawName, const QString& cached, const XmlNode* rPr)
    {
        // The normalised name is used for the lookup alone. The name as written goes on to
        // InsertDocVariable and from there back into the file.
        std::optional<TNewWordValue> v = value ? value(NormaliseNewWordName(rawName)) : std::nullopt;
        if (!v)
            v = TNewWordValue{cached};
        QTextCharFormat f = charFormatOf(rPr);
        if (rPr)
            f.setProperty(dpRunProps, d.keep(*rPr));
        c.setCharFormat(f); // the field keeps the look of its result
        InsertDocVariable(c, rawName, *v, shade);
    }

    // Reads an inline picture; false tells run to keep the drawing as a grey box instead. That
    // covers floating drawings, those without exactly one image, and images that are missing or
    // that Qt can't decode.
    bool picture(QTextCursor& c, XmlNode& run, XmlNode& drawing)
    {
        XmlNode* inlineNode = drawing.child(QStringLiteral("wp:inline"));
        if (!inlineNode)
            return false;
        const QList<XmlNode*> blips = inlineNode->descendants(QStringLiteral("a:blip"));
        const QList<XmlNode*> docPrs = inlineNode->descendants(QStringLiteral("wp:docPr"));
        if (blips.size() != 1 || docPrs.isEmpty())
            return false;
        // Relationship ids count within one part: the same id may mean another picture in a header
        // than in the body. That is why the reader carries partName.
        const QString target = ooxml::relationshipTarget(package, partName, blips.first()->attribute(QStringLiteral("r:embed")));
        if (target.isEmpty())
            return false;
        const QImage image = QImage::fromData(package.part(target));
        if (image.isNull())
            return false;
        const QString url = PartScheme + target;
        doc.addResource(QTextDocument::ImageResource, QUrl(url), image);
        QTextImageFormat f;
        f.setName(url);
        const QSize size = pixelSizeOf(drawing);
        if (size.isValid()) {
            f.setWidth(size.width());
            f.setHeight(size.height());
        }
        f.setProperty(dpPictureName, docPrs.first()->attribute(QStringLiteral("name")));
        // Stores the drawing in a run of its own with the run's properties. The run it came from
        // may hold text as well, which would be written twice if the run were cloned whole.
        auto whole = XmlNode::element(QStringLiteral("w:r"));
        if (const XmlNode* rPr = run.child(QStringLiteral("w:rPr")))
            whole->append(rPr->clone());
        whole->append(drawing.clone());
        f.setProperty(dpKeptId, d.keep(*whole));
        c.insertImage(f);
        return true;
    }

    // Splits a run into its children, in order. All the pieces share one kept copy of the run's
    // properties, from which Writer::runProperties starts again.
    void run(QTextCursor& c, XmlNode& r)
    {
        const XmlNode* rPr = r.child(QStringLiteral("w:rPr"));
        QTextCharFormat f = charFormatOf(rPr);
        if (rPr)
            f.setProperty(dpRunProps, d.keep(*rPr));
        for (XmlNode* k : elements(r)) {
            if (k->is(QStringLiteral("w:rPr")))
                continue;
            if (k->is(QStringLiteral("w:t")))
                c.insertText(k->textContent(), f);
            else if (k->is(QStringLiteral("w:tab")))
                c.insertText(QStringLiteral("\t"), f);
            else if (k->is(QStringLiteral("w:noBreakHyphen")))
                c.insertText(QString(QChar(0x2011)), f);
            else if ((k->is(QStringLiteral("w:br")) && k->attribute(QStringLiteral("w:type")).isEmpty()) || k->is(QStringLiteral("w:cr")))
                c.insertText(QString(QChar::LineSeparator), f);
            else if (k->is(QStringLiteral("w:drawing")) && picture(c, r, *k))
                continue;
            else {
                // Kept as a run of its own with the run's properties.
                auto piece = XmlNode::element(QStringLiteral("w:r"), r.attributes);
                // Both kept pieces and text from the same run carry its properties, so an element
                // written back alone looks as it did.
                if (rPr)
                    piece->append(rPr->clone());
                piece->append(k->clone());
                keptObject(c, *piece, keptLabel(*piece));
            }
        }
    }

    // Goes through the paragraph's children. Runs are read one by one, except that a field
    // beginning and ending here is taken together; links, bookmarks and other elements are kept
    // whole.
    void paragraphContent(QTextCursor& c, XmlNode& p)
    {
        const QList<XmlNode*> kids = elements(p);
        for (int i = 0; i < kids.size(); ++i) {
            XmlNode* k = kids.at(i);
            if (k->is(QStringLiteral("w:pPr")))
                continue;
            if (k->is(QStringLiteral("w:fldSimple"))) {
                const QString name = docVariableName(k->attribute(QStringLiteral("w:instr")));
                if (!name.isEmpty()) {
                    const QList<XmlNode*> runs = k->descendants(QStringLiteral("w:r"));
                    // The look comes from the first run of the stored result, not from the field
                    // element, which has no run properties of its own.
                    field(c, name, k->textContent(), runs.isEmpty() ? nullptr : runs.first()->child(QStringLiteral("w:rPr")));
                } else if (!pageField(c, k->attribute(QStringLiteral("w:instr")), nullptr)) {
                    keptObject(c, *k, keptLabel(*k));
                }
                continue;
            }
            if (k->is(QStringLiteral("w:r")) && FieldCharType(*k) == QLatin1String("begin")) {
                // The whole field, when it ends in this paragraph.
                int depth = 0, end = -1;
                // Searches for the matching end; an inner field raises the depth to 2 and its end
                // brings it back to 1. end stays -1 when the field goes on into a later paragraph.
                for (int j = i; j < kids.size() && end < 0; ++j) {
                    if (!kids.at(j)->is(QStringLiteral("w:r")))
                        continue;
                    const QString t = FieldCharType(*kids.at(j));
                    if (t == QLatin1String("begin"))
                        ++depth;
                    else if (t == QLatin1String("end") && --depth == 0)
                        end = j;
                }
                // A field that does not end here falls through to run: its marks become invisible
                // kept pieces and its result ordinary text, and all of it is written back in
                // place.
                if (end > 0) {
                    const QList<XmlNode*> runs = kids.mid(i, end - i + 1);
                    const QString name = docVariableName(instructionOf(runs));
                    if (!name.isEmpty()) {
                        QString cached;
                        const XmlNode* rPr = nullptr;
                        bool result = false;
                        // Collects the result, the plain runs after the "separate" mark. The first
                        // of them that has properties gives the field its look; failing that, the
                        // begin mark does.
                        for (XmlNode* r : runs) {
                            if (FieldCharType(*r) == QLatin1String("separate"))
                                result = true;
                            else if (result && FieldCharType(*r).isEmpty()) {
                                cached += r->textContent();
                                if (!rPr)
                                    rPr = r->child(QStringLiteral("w:rPr"));
                            }
                        }
                        field(c, name, cached, rPr ? rPr : k->child(QStringLiteral("w:rPr")));
                    } else if (!pageField(c, instructionOf(runs), k->child(QStringLiteral("w:rPr")))) {
                        // Another kind of field: kept whole, one box.
                        auto group = XmlNode::element(QStringLiteral("hlm:group"));
                        for (XmlNode* r : runs)
                            group->append(r->clone());
                        QString shown;
                        bool result = false;
                        for (XmlNode* r : runs) {
                            if (FieldCharType(*r) == QLatin1String("separate"))
                                result = true;
                            else if (result)
                                shown += r->textContent();
                        }
                        // A field without a result shows its instruction, so the box is not left
                        // without a text.
                        keptObject(c, *group, QStringLiteral("Field: ") + shortText(shown.isEmpty() ? instructionOf(runs) : shown));
                    }
                    // Everything up to the end mark is done: with the begin at 2 and the end at 6,
                    // the loop goes on at 7.
                    i = end;
                    continue;
                }
            }
            if (k->is(QStringLiteral("w:r")))
                run(c, *k);
            else
                keptObject(c, *k, keptLabel(*k));
        }
    }

    // first says whether the cursor stands in a block not yet used. A new document and a new cell
    // come with one, so the first paragraph formats that block; inserting another would leave an
    // empty line in front.
    void paragraph(QTextCursor& c, XmlNode& p, bool& first)
    {
        QTextBlockFormat bf;
        const XmlNode* pPr = p.child(QStringLiteral("w:pPr"));
        bf.setAlignment(alignmentOf(pPr));
        if (pPr)
            bf.setProperty(dpParaProps, d.keep(*pPr));
        QTextCharFormat cf;
        if (first)
            c.setBlockFormat(bf);
        else
            c.insertBlock(bf, cf);
        first = false;
        paragraphContent(c, p);
    }

    // Keeps a whole block-level element, such as a table with merged cells. The dpKeptBlock mark
    // tells save to write the node directly into the body and not inside a paragraph, where Word
    // would not accept it.
    void keptBlock(QTextCursor& c, XmlNode& node, bool& first)
    {
        QTextBlockFormat bf;
        bf.setProperty(dpKeptBlock, true);
        if (first)
            c.setBlockFormat(bf);
        else
            c.insertBlock(bf);
        first = false;
        keptObject(c, node, keptLabel(node));
    }

    // The block-level content of a body, header or footer.
    void blocks(QTextCursor& c, XmlNode& parent)
    {
        // The section properties are left out of the text; save copies them from the tree. An
        // element that is neither a paragraph nor a simple table is kept whole.
        bool first = true;
        for (XmlNode* k : elements(parent)) {
            if (k->is(QStringLiteral("w:sectPr")))
                continue;
            if (k->is(QStringLiteral("w:p")))
                paragraph(c, *k, first);
            else if (k->is(QStringLiteral("w:tbl")) && simpleTable(*k))
                table(c, *k, first);
            else
                keptBlock(c, *k, first);
        }
    }

    static bool simpleTable(XmlNode& tbl)
    {
        // Only a plain grid is edited as a table: no merged cells, equal numbers of cells in all
        // rows, and nothing but paragraphs in them. Other tables are kept as one box, because they
        // could not be written back faithfully.
        if (!tbl.descendants(QStringLiteral("w:gridSpan")).isEmpty() || !tbl.descendants(QStringLiteral("w:vMerge")).isEmpty()
            || !tbl.descendants(QStringLiteral("w:hMerge")).isEmpty())
            return false;
        int columns = -1;
        for (XmlNode* k : elements(tbl)) {
            if (k->is(QStringLiteral("w:tblPr")) || k->is(QStringLiteral("w:tblGrid")))
                continue;
            if (!k->is(QStringLiteral("w:tr")))
                return false;
            int cells = 0;
            for (XmlNode* c : elements(*k)) {
                if (c->is(QStringLiteral("w:trPr")) || c->is(QStringLiteral("w:tblPrEx")))
                    continue;
                if (!c->is(QStringLiteral("w:tc")))
                    return false;
                for (XmlNode* inner : elements(*c))
                    if (!inner->is(QStringLiteral("w:p")) && !inner->is(QStringLiteral("w:tcPr")))
                        return false;
                ++cells;
            }
            // Rows of three and two cells make the table unfit. A table without rows leaves
            // columns at -1 and fails the test at the end, so table can count on a first row with
            // at least one cell.
            if (columns >= 0 && cells != columns)
                return false;
            columns = cells;
        }
        return columns > 0;
    }

    // Expects a table that simpleTable has passed: the column count is that of the first row and
    // holds for all.
    void table(QTextCursor& c, XmlNode& tbl, bool& first)
    {
        QList<XmlNode*> rows;
        for (XmlNode* k : elements(tbl))
            if (k->is(QStringLiteral("w:tr")))
                rows.append(k);
        QList<QList<XmlNode*>> cells;
        for (XmlNode* r : rows) {
            QList<XmlNode*> row;
            for (XmlNode* k : elements(*r))
                if (k->is(QStringLiteral("w:tc")))
                    row.append(k);
            cells.append(row);
        }
        if (!first) {
            QTextBlockFormat bf;
            c.insertBlock(bf);
        }
        QTextTableFormat tf = EditorTableFormat();
        // The table's properties and its column grid are stored under one id. They are not
        // interpreted; the editor shows its own borders, and the file gets the original ones back.
        auto props = XmlNode::element(QStringLiteral("hlm:group"));
        for (XmlNode* k : elements(tbl))
            if (k->is(QStringLiteral("w:tblPr")) || k->is(QStringLiteral("w:tblGrid")))
                props->append(k->clone());
        tf.setProperty(dpTableProps, d.keep(*props));
        QTextTable* t = c.insertTable(int(rows.size()), int(cells.first().size()), tf);
        for (int r = 0; r < rows.size(); ++r) {
            for (int col = 0; col < cells.at(r).size(); ++col) {
                QTextTableCell cell = t->cellAt(r, col);
                QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
                if (const XmlNode* tcPr = cells.at(r).at(col)->child(QStringLiteral("w:tcPr")))
                    cellFormat.setProperty(dpCellProps, d.keep(*tcPr));
                // A QTextTable has no format for rows, so what belongs to the row is put on its
                // first cell, where Writer::table looks for it.
                if (col == 0) {
                    auto rowProps = XmlNode::element(QStringLiteral("hlm:group"));
                    for (XmlNode* k : elements(*rows.at(r)))
                        if (!k->is(QStringLiteral("w:tc")))
                            rowProps->append(k->clone());
                    cellFormat.setProperty(dpRowProps, d.keep(*rowProps));
                }
                cell.setFormat(cellFormat);
                QTextCursor inCell = cell.firstCursorPosition();
                bool firstInCell = true;
                for (XmlNode* p : elements(*cells.at(r).at(col)))
                    if (p->is(QStringLiteral("w:p")))
                        paragraph(inCell, *p, firstInCell);
            }
        }
        // The last position is still inside the last cell; one block further is the one Qt leaves
        // behind the table.
        c = t->lastCursorPosition();
        c.movePosition(QTextCursor::NextBlock);
        first = true; // the block after the table takes the next paragraph
    }
};

} // namespace

// The look of a table on screen and in print. Writer::table does not read it: it writes the kept
// properties, or its own defaults for a table that has none.
QTextTableFormat EditorTableFormat()
{
    QTextTableFormat f;
    f.setBorder(0.5);
    f.setBorderBrush(Qt::black);
    f.setBorderCollapse(true);
    f.setCellPadding(2);
    f.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    return f;
}

// Inserts a field's value as linked text: the link target holds the name and the serial tells this
// occurrence from others. Writer::paragraph collects neighbouring fragments with the same name and
// serial into one field, so both must cover the whole value.
void InsertDocVariable(QTextCursor& cursor, const QString& name, const TNewWordValue& value, bool shade)
{
    // Without a running number two fields of the same name side by side would merge into one
    // fragment and be saved as a single field.
    static int serial = 0;
    QTextCharFormat f = cursor.charFormat();
    f.setAnchor(true);
    f.setAnchorHref(QLatin1String(DocVariableScheme) + name);
    f.setProperty(dpFieldSerial, ++serial);
    if (shade)
        f.setBackground(QColor(230, 230, 230));
    const int start = cursor.position();
    if (value.isRich()) {
        cursor.insertFragment(QTextDocumentFragment::fromHtml(value.html));
        // The HTML brings its own formats, so the field's marks are merged over the inserted range
        // afterwards. Merging leaves the bold or coloured parts of the value as they are.
        QTextCursor range(cursor.document());
        range.setPosition(start);
        range.setPosition(cursor.position(), QTextCursor::KeepAnchor);
        QTextCharFormat mark;
        mark.setAnchor(true);
        mark.setAnchorHref(f.anchorHref());
        mark.setProperty(dpFieldSerial, serial);
        if (shade)
            mark.setBackground(f.background());
        range.mergeCharFormat(mark);
    } else {
        QString text = value.text;
        // Line separators keep the value in one paragraph; a real paragraph break would split the
        // field. The pair goes first, or "\r\n" would leave a stray "\r" behind.
        text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator)).replace(QLatin1Char('\n'), QChar::LineSeparator);
        cursor.insertText(text, f);
    }
    // What is typed next is no longer part of the field.
    QTextCharFormat after = f;
    after.setAnchor(false);
    after.clearProperty(QTextFormat::AnchorHref);
    after.clearProperty(dpFieldSerial);
    after.clearBackground();
    cursor.setCharFormat(after);
}

// Fills the document from the tree, replacing what it held. Fields show what value returns for
// them, or else their stored result. It also sets m_font, which bandHtml uses, so bands should be
// asked for after loading.
void TDocxBody::load(QTextDocument& doc, const DocVariableValue& value, bool shadeFields)
{
    // Loading is no step the user can undo.
    doc.setUndoRedoEnabled(false);
    doc.clear();
    // Registered before any content arrives, since the layout asks the handler for the size of
    // each kept object.
    TKeptObjectPainter::install(doc);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(11);
    // The document's default run properties become the default font and are not set on the texts.
    // Runs that say nothing about font or size therefore stay without those properties, and save
    // does not write the default into each of them.
    if (std::optional<XmlTree> styles = readPart(m_package, QStringLiteral("word/styles.xml")))
        if (XmlNode* top = TopElement(*styles))
            if (XmlNode* defaults = top->child(QStringLiteral("w:docDefaults")))
                if (XmlNode* rPrDefault = defaults->child(QStringLiteral("w:rPrDefault")))
                    if (const XmlNode* rPr = rPrDefault->child(QStringLiteral("w:rPr"))) {
                        const QTextCharFormat f = charFormatOf(rPr);
                        if (f.hasProperty(QTextFormat::FontPointSize))
                            font.setPointSizeF(f.fontPointSize());
                        if (f.hasProperty(QTextFormat::FontFamilies))
                            font.setFamilies(f.fontFamilies().toStringList());
                    }
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    QTextCursor c(&doc);
    // Makes the whole filling one edit, so the layout is updated once at the end and not for each
    // run.
    c.beginEditBlock();
    m_font = font;
    Reader reader{*d, m_package, m_mainPart, doc, value, shadeFields};
    reader.blocks(c, *TopElement(*d->document)->child(QStringLiteral("w:body")));
    c.endEditBlock();
    doc.setUndoRedoEnabled(true);
    doc.setModified(false);
}

// Returns the default header or footer as HTML for the page layout, empty when the document has
// none. The section properties directly under the body are those of the last section; references
// for first or even pages are passed over.
QString TDocxBody::bandHtml(bool header, const DocVariableValue& value)
{
    XmlNode* body = TopElement(*d->document)->child(QStringLiteral("w:body"));
    XmlNode* sectPr = body->child(QStringLiteral("w:sectPr"));
    if (!sectPr)
        return {};
    const QString reference = header ? QStringLiteral("w:headerReference") : QStringLiteral("w:footerReference");
    QString part;
    for (XmlNode* r : elements(*sectPr))
        if (r->is(reference) && r->attribute(QStringLiteral("w:type")) == QLatin1String("default"))
            part = ooxml::relationshipTarget(m_package, m_mainPart, r->attribute(QStringLiteral("r:id")));
    std::optional<XmlTree> tree = part.isEmpty() ? std::nullopt : readPart(m_package, part);
    if (!tree || !TopElement(*tree))
        return {};
    QTextDocument band;
    band.setDefaultFont(m_font);
    QTextCursor c(&band);
    // Reads with the band's own part name, because its pictures are looked up in that part's
    // relationships. Shading is off, and band is on so that page numbers become the layout's
    // fields.
    Reader reader{*d, m_package, part, band, value, false, true};
    reader.blocks(c, *TopElement(*tree));
    QString html = band.toHtml();
    // Pictures go as data, which the page layout reads.
    for (qsizetype at = html.indexOf(PartScheme); at >= 0; at = html.indexOf(PartScheme, at + 1)) {
        // The name runs up to the closing quotation mark of the attribute. The part's bytes then
        // take its place, after which the HTML needs neither the package nor the document's
        // resources.
        const qsizetype end = html.indexOf(QLatin1Char('"'), at);
        if (end < 0)
            break;
        const QString target = html.mid(at + PartScheme.size(), end - at - PartScheme.size());
        const QByteArray bytes = m_package.part(target);
        const QString data = QStringLiteral("data:image/%1;base64,").arg(extensionOf(bytes)) + QString::fromLatin1(bytes.toBase64());
        html.replace(at, end - at, data);
    }
    return html;
}

// Makes a copy for printing in which floating pictures and text boxes show their content in place
// of the grey box; the document being edited is not changed. Places are collected first and
// replaced afterwards, as replacing while iterating would invalidate the iterators.
std::unique_ptr<QTextDocument> TDocxBody::printable(const QTextDocument& doc)
{
    std::unique_ptr<QTextDocument> copy(doc.clone());
    struct Floating {
        int position;
        QTextImageFormat format;
    };
    QList<Floating> pictures;
    struct Box {
        int position;
        XmlNode* content;
        int width;
    };
    QList<Box> boxes;
    for (QTextBlock b = copy->begin(); b.isValid(); b = b.next())
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.objectType() != KeptObjectType)
                continue;
            const XmlNode* node = d->keptNode(f.property(dpKeptId));
            if (!node)
                continue;
            // The cast is there because descendants is not const; the node is only read.
            XmlNode* kept = const_cast<XmlNode*>(node);
            const QList<XmlNode*> anchors = kept->descendants(QStringLiteral("wp:anchor"));
            if (anchors.isEmpty())
                continue;
            // Text boxes are tested first, since a box may also contain pictures and would else be
            // taken for one.
            if (const QList<XmlNode*> contents = anchors.first()->descendants(QStringLiteral("w:txbxContent")); !contents.isEmpty()) {
                if (it.fragment().length() == 1)
                    boxes.append({it.fragment().position(), contents.first(), pixelSizeOf(*anchors.first()).width()});
                continue;
            }
            // A drawing with several images, a group for example, has no single picture to show
            // and stays as it is.
            const QList<XmlNode*> blips = anchors.first()->descendants(QStringLiteral("a:blip"));
            if (blips.size() != 1)
                continue;
            const QString target = ooxml::relationshipTarget(m_package, m_mainPart, blips.first()->attribute(QStringLiteral("r:embed")));
            const QImage image = QImage::fromData(m_package.part(target));
            if (image.isNull())
                continue;
            const QString url = PartScheme + target;
            copy->addResource(QTextDocument::ImageResource, QUrl(url), image);
            QTextImageFormat picture;
            picture.setName(url);
            const QSize size = pixelSizeOf(*anchors.first());
            if (size.isValid()) {
                picture.setWidth(size.width());
                picture.setHeight(size.height());
            }
            // Copies of the same object side by side form one fragment, so every character of it
            // is replaced.
            for (int i = 0; i < it.fragment().length(); ++i)
                pictures.append({it.fragment().position() + i, picture});
        }
    // Pictures come before boxes: one character is exchanged for one, so the positions noted for
    // the boxes still hold.
    for (auto it = pictures.crbegin(); it != pictures.crend(); ++it) {
        QTextCursor c(copy.get());
        c.setPosition(it->position);
        c.setPosition(it->position + 1, QTextCursor::KeepAnchor);
        c.insertImage(it->format);
    }
    // From the last to the first, because a box turns into a table with its text and moves
    // everything behind it; the positions in front are not affected.
    for (auto it = boxes.crbegin(); it != boxes.crend(); ++it) {
        QTextCursor c(copy.get());
        c.setPosition(it->position);
        c.setPosition(it->position + 1, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        QTextTableFormat f = EditorTableFormat();
        // A box with a known extent keeps its width; without one the width is -1 and the table
        // takes the full line.
        if (it->width > 0)
            f.setWidth(QTextLength(QTextLength::FixedLength, it->width));
        QTextTable* table = c.insertTable(1, 1, f);
        QTextCursor inside = table->cellAt(0, 0).firstCursorPosition();
        // The fields of a box already hold their values.
        const DocVariableValue none;
        Reader reader{*d, m_package, m_mainPart, *copy, none, false};
        reader.blocks(inside, *it->content);
    }
    return copy;
}

// --- writing the body ----------------------------------------------------------------------

namespace {

// The counterpart of Reader: turns blocks, fragments and tables back into XML. It starts from the
// kept original wherever a format carries an id and applies the user's changes on top; without an
// id it builds the element anew.
struct Writer {
    TDocxBody::Impl& d;
    OoxmlPackage& package;
    const QString& mainPart;
    const QTextDocument& doc;
    QHash<QString, QString> relationships; // picture name -> relationship id

    // The run's original properties with the user's changes worked in; a text typed new starts
    // from an empty w:rPr. The result may have no children, and callers then leave it out.
    std::unique_ptr<XmlNode> runProperties(const QTextCharFormat& f)
    {
        const XmlNode* kept = d.keptNode(f.property(dpRunProps));
        auto rPr = kept ? kept->clone() : XmlNode::element(QStringLiteral("w:rPr"));
        QTextCharFormat editable = f;
        editable.clearBackground(); // field shading is the editor's own
        applyCharFormat(*rPr, editable);
        return rPr;
    }

    // Writes one fragment as one run. Characters that stand for elements end the text collected so
    // far: "a\tb" becomes w:t, w:tab, w:t. These are the same characters Reader::run put in, so
    // the two lists have to match.
    void textRuns(XmlNode& p, const QString& text, const QTextCharFormat& f)
    {
        auto rPr = runProperties(f);
        auto run = XmlNode::element(QStringLiteral("w:r"));
        // The properties go in first, since Word expects w:rPr at the head of the run.
        if (!rPr->children.empty())
            run->append(rPr->clone());
        QString pending;
        auto flush = [&] {
            if (!pending.isEmpty())
                run->append(textElement(QStringLiteral("w:t"), pending));
            pending.clear();
        };
        for (const QChar ch : text) {
            if (ch == QLatin1Char('\t')) {
                flush();
                run->append(XmlNode::element(QStringLiteral("w:tab")));
            } else if (ch == QChar::LineSeparator) {
                flush();
                run->append(XmlNode::element(QStringLiteral("w:br")));
            } else if (ch == QChar(0x2011)) {
                flush();
                run->append(XmlNode::element(QStringLiteral("w:noBreakHyphen")));
            } else {
                pending += ch;
            }
        }
        flush();
        p.append(std::move(run));
    }

    void kept(XmlNode& parent, const XmlNode& node)
    {
        if (node.is(QStringLiteral("hlm:group"))) {
            for (auto& c : node.children)
                parent.append(c->clone());
        } else {
            parent.append(node.clone());
        }
    }

    // Returns the relationship id for a picture, storing the picture in the package at the first
    // request. The map makes one used several times in a document a single part.
    QString relationshipFor(const QString& name)
    {
        if (relationships.contains(name))
            return relationships.value(name);
        QByteArray bytes;
        // The bytes come from the package or from addPicture. For a picture known to neither there
        // is just the decoded image in the document's resources, which is then stored as PNG.
        if (name.startsWith(PartScheme))
            bytes = package.part(name.mid(PartScheme.size()));
        else
            bytes = d.pictures.value(name);
        if (bytes.isEmpty()) {
            const QVariant resource = const_cast<QTextDocument&>(doc).resource(QTextDocument::ImageResource, QUrl(name));
            const QImage image = resource.value<QImage>();
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        }
        const QString ext = extensionOf(bytes);
        const QString media = package.freePartName(QStringLiteral("word/media"), QStringLiteral("hlm-image"), ext);
        package.setPart(media, bytes);
        ooxml::ensureDefaultContentType(package, ext, QStringLiteral("image/") + ext);
        const QString id = ooxml::addRelationship(package, mainPart, QLatin1String(ooxml::RelImage), media);
        relationships.insert(name, id);
        return id;
    }

    // Writes a picture in one of two ways. One that came from the file and still has its name is a
    // clone of its original run, which preserves cropping and effects the editor doesn't show.
    // Anything else is built as a new inline picture.
    void picture(XmlNode& p, const QTextImageFormat& f)
    {
        const QString pictureName = f.property(dpPictureName).toString();
        if (const XmlNode* original = d.keptNode(f.property(dpKeptId)); original && f.name().startsWith(PartScheme)) {
            const QList<XmlNode*> docPrs = const_cast<XmlNode*>(original)->descendants(QStringLiteral("wp:docPr"));
            if (!docPrs.isEmpty() && docPrs.first()->attribute(QStringLiteral("name")) == pictureName) {
                auto run = original->clone();
                // The size the user gave it.
                for (const char* tag : {"wp:extent", "a:ext"})
                    for (XmlNode* e : run->descendants(QLatin1String(tag))) {
                        // A width of 200 pixels is written as 1905000. A format without a width or
                        // height leaves the original measure.
                        if (f.width() > 0)
                            e->setAttribute(QStringLiteral("cx"), QString::number(qRound64(f.width() * EmuPerPixel)));
                        if (f.height() > 0)
                            e->setAttribute(QStringLiteral("cy"), QString::number(qRound64(f.height() * EmuPerPixel)));
                    }
                p.append(std::move(run));
                return;
            }
        }
        QSize size(qRound(f.width()), qRound(f.height()));
        // Without a full size in the format the image's own size in pixels is used.
        if (size.width() <= 0 || size.height() <= 0) {
            const QImage image = const_cast<QTextDocument&>(doc).resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
            size = image.size();
        }
        // The drawing id is taken from the same counter as addPicture's names: if the first
        // picture was named with 1, its drawing gets 20002.
        p.append(InlinePictureRun(relationshipFor(f.name()), size, pictureName.isEmpty() ? QStringLiteral("Picture") : pictureName,
                                  20000 + ++d.pictureIds));
    }

    // One fragment of a field's text; a value with mixed formatting has several.
    struct Piece {
        QString text;
        QTextCharFormat format;
    };

    // Writes the sequence Word expects of a field: begin, instruction, separate, result, end. A
    // value of one piece makes five runs. The pieces must not be empty, as the first one also
    // gives the marks their properties.
    void field(XmlNode& p, const QString& name, const QList<Piece>& pieces)
    {
        const QTextCharFormat first = pieces.first().format;
        auto rPr = runProperties(first);
        // Null when there is nothing to say, so that no empty w:rPr is written into each run.
        const XmlNode* props = rPr->children.empty() ? nullptr : rPr.get();
        p.append(fieldCharRun(props, QStringLiteral("begin")));
        auto instr = XmlNode::element(QStringLiteral("w:r"));
        if (props)
            instr->append(props->clone());
        instr->append(textElement(QStringLiteral("w:instrText"), QStringLiteral(" DOCVARIABLE %1 ").arg(name)));
        p.append(std::move(instr));
        p.append(fieldCharRun(props, QStringLiteral("separate")));
        for (const Piece& piece : pieces) {
            QTextCharFormat f = piece.format;
            f.setAnchor(false);
            textRuns(p, piece.text, f);
        }
        p.append(fieldCharRun(props, QStringLiteral("end")));
    }

    // A paragraph of the block; skipKept leaves out the kept objects (written
    // at the body's level by the caller).
    std::unique_ptr<XmlNode> paragraph(const QTextBlock& block, bool skipKept = false)
    {
        auto p = XmlNode::element(QStringLiteral("w:p"));
        const QTextBlockFormat bf = block.blockFormat();
        // Starts from the paragraph's original properties, so spacing, numbering, tabs and a
        // section break stored in them return although the editor doesn't edit them.
        const XmlNode* keptPPr = d.keptNode(bf.property(dpParaProps));
        auto pPr = keptPPr ? keptPPr->clone() : XmlNode::element(QStringLiteral("w:pPr"));
        const Qt::Alignment align = bf.alignment() & Qt::AlignHorizontal_Mask;
        // Written just when the user changed it. A paragraph with "distribute" is read as
        // justified; as long as it stays justified the original value remains and does not turn
        // into "both".
        if (align != (alignmentOf(keptPPr) & Qt::AlignHorizontal_Mask)) {
            Attrs jc;
            if (align & Qt::AlignHCenter)
                jc = QList<QPair<QString, QString>>{{"w:val", "center"}};
            else if (align & Qt::AlignRight)
                jc = QList<QPair<QString, QString>>{{"w:val", "right"}};
            else if (align & Qt::AlignJustify)
                jc = QList<QPair<QString, QString>>{{"w:val", "both"}};
            // For left alignment jc is still without a value, and w:jc is removed.
            setOrdered(*pPr, QStringLiteral("w:jc"), jc, ParaOrder);
        }
        if (!pPr->children.empty() || keptPPr)
            p->append(std::move(pPr));
        QString fieldName;
        int fieldSerial = -1;
        QList<Piece> fieldPieces;
        // Writes the field collected so far, if there is one. It is called before anything else is
        // written to the paragraph and once at its end, which keeps the order of the text.
        auto closeField = [&] {
            if (!fieldPieces.isEmpty())
                field(*p, fieldName, fieldPieces);
            fieldPieces.clear();
            fieldSerial = -1;
        };
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid())
                continue;
            const QTextCharFormat f = frag.charFormat();
            const QString href = f.isAnchor() ? f.anchorHref() : QString();
            if (href.startsWith(QLatin1String(DocVariableScheme))) {
                const QString name = href.mid(int(qstrlen(DocVariableScheme)));
                const int serial = f.property(dpFieldSerial).toInt();
                // A new name or a new serial means another field begins, even directly behind the
                // last one. The first fragment comes here too, when there is nothing to write yet.
                if (name != fieldName || serial != fieldSerial)
                    closeField();
                fieldName = name;
                fieldSerial = serial;
                fieldPieces.append({frag.text(), f});
                continue;
            }
            closeField();
            if (f.objectType() == KeptObjectType) {
                if (skipKept)
                    continue;
                // Equal neighbours are one fragment: an object the user copied next to itself has
                // length 2 and is written twice.
                if (const XmlNode* node = d.keptNode(f.property(dpKeptId)))
                    for (int i = 0; i < frag.length(); ++i)
                        kept(*p, *node);
                continue;
            }
            if (f.isImageFormat()) {
                for (int i = 0; i < frag.length(); ++i)
                    picture(*p, f.toImageFormat());
                continue;
            }
            textRuns(*p, frag.text(), f);
        }
        closeField();
        return p;
    }

    // Writes a table from its kept properties, or with defaults when the user created it in the
    // editor.
    void table(XmlNode& parent, QTextTable* t)
    {
        auto tbl = XmlNode::element(QStringLiteral("w:tbl"));
        if (const XmlNode* props = d.keptNode(t->format().property(dpTableProps))) {
            kept(*tbl, *props);
        } else {
            tbl->append(XmlNode::element(QStringLiteral("w:tblPr")));
            XmlNode* tblPr = tbl->children.back().get();
            // In this unit 5000 is 100 percent, counted in fiftieths of a percent. The border size
            // of 4 below is in eighths of a point, the 0.5 pt that EditorTableFormat shows.
            tblPr->append(XmlNode::element(QStringLiteral("w:tblW"), {{"w:w", "5000"}, {"w:type", "pct"}}));
            auto borders = XmlNode::element(QStringLiteral("w:tblBorders"));
            for (const char* side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"})
                borders->append(XmlNode::element(QLatin1String(side), {{"w:val", "single"}, {"w:sz", "4"}, {"w:space", "0"}, {"w:color", "000000"}}));
            tblPr->append(std::move(borders));
            // The text width of an A4 page as blank sets it up, shared equally: three columns get
            // 3488 each.
            auto grid = XmlNode::element(QStringLiteral("w:tblGrid"));
            for (int c = 0; c < t->columns(); ++c)
                grid->append(XmlNode::element(QStringLiteral("w:gridCol"), {{"w:w", QString::number(10466 / std::max(1, t->columns()))}}));
            tbl->append(std::move(grid));
        }
        for (int r = 0; r < t->rows(); ++r) {
            // Row properties go in ahead of the cells, as Word expects; they are found on the
            // row's first cell, where Reader::table put them.
            auto tr = XmlNode::element(QStringLiteral("w:tr"));
            if (const XmlNode* rowProps = d.keptNode(t->cellAt(r, 0).format().property(dpRowProps)))
                kept(*tr, *rowProps);
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue; // merged by the user: written once
                auto tc = XmlNode::element(QStringLiteral("w:tc"));
                if (const XmlNode* tcPr = d.keptNode(cell.format().property(dpCellProps)))
                    tc->append(tcPr->clone());
                bool any = false;
                for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
                    if (it.currentBlock().isValid()) {
                        tc->append(paragraph(it.currentBlock()));
                        any = true;
                    }
                }
                // A cell without a paragraph makes the file invalid to Word, so an empty one is
                // put in.
                if (!any)
                    tc->append(XmlNode::element(QStringLiteral("w:p")));
                tr->append(std::move(tc));
            }
            tbl->append(std::move(tr));
        }
        parent.append(std::move(tbl));
    }
};

} // namespace

// Builds a new w:body from the edited document, puts it into the tree in place of the old one and
// returns the whole package as bytes. The ids in the document's formats refer to this object's
// kept list, so it has to be the document this body loaded. The list is not emptied, so saving
// again after more edits works.
QByteArray TDocxBody::save(const QTextDocument& doc, QString* error)
{
    XmlNode* top = TopElement(*d->document);
    XmlNode* body = top->child(QStringLiteral("w:body"));
    // Section properties of the document's end stay as they were.
    std::unique_ptr<XmlNode> sectPr;
    // The new body is built beside the old one, whose section properties are still needed further
    // down.
    auto newBody = XmlNode::element(body->name, body->attributes);
    Writer writer{*d, m_package, m_mainPart, doc, {}};
    QTextFrame* root = doc.rootFrame();
    for (QTextFrame::iterator it = root->begin(); !it.atEnd(); ++it) {
        if (auto* t = qobject_cast<QTextTable*>(it.currentFrame())) {
            writer.table(*newBody, t);
            continue;
        }
        const QTextBlock block = it.currentBlock();
        if (!block.isValid())
            continue;
        if (block.blockFormat().property(dpKeptBlock).toBool()) {
            // A block the editor kept (a table it cannot lay out, say) goes
            // back at the body's level; what the user typed beside it
            // follows as a paragraph of its own.
            bool typed = false;
            for (QTextBlock::iterator f = block.begin(); !f.atEnd(); ++f) {
                // Anything that is not a kept object was typed by the user. The object itself is
                // written at once and left out of the paragraph that follows, or it would appear
                // twice.
                if (f.fragment().charFormat().objectType() != KeptObjectType)
                    typed = true;
                else if (const XmlNode* node = d->keptNode(f.fragment().charFormat().property(dpKeptId)))
                    writer.kept(*newBody, *node);
            }
            if (typed)
                newBody->append(writer.paragraph(block, true));
            continue;
        }
        newBody->append(writer.paragraph(block));
    }
    // Looks at the body's direct children only. Section breaks within the document sit in
    // paragraph properties and have already come back with those.
    for (auto& c : body->children)
        if (c->is(QStringLiteral("w:sectPr")))
            sectPr = c->clone();
    // Has to be the last child of w:body, hence after all the blocks.
    if (sectPr)
        newBody->append(std::move(sectPr));
    // Index and parent are read while the old body is still in the tree; after takeChild, body
    // must not be used any more.
    const int at = body->indexInParent();
    XmlNode* parent = body->parent;
    parent->takeChild(at);
    parent->insert(at, std::move(newBody));
    // Pictures the body no longer names stay in the package: other parts may name them too.
    ooxml::writePart(m_package, m_mainPart, *d->document);
    return m_package.toBytes(error);
}

} // namespace hlm::letters
