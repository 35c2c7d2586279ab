/*
 * Finds the placeholders of a Word template and fills them in. Placeholders are fields
 * (DOCVARIABLE, INCLUDETEXT, INCLUDEPICTURE) and drawings recognised by name or by a comment
 * inside their JPEG. fromBytes opens the package and settles which part is the main one;
 * placeholders() then lists what merge() would look for, both working on the main part and the
 * first section's primary header. merge() takes fields out, puts values from the caller's
 * callbacks in their place, exchanges pictures and stores the variables in the settings part.
 * Nodes are held as plain pointers into a parsed tree, so the order of removal and insertion
 * matters throughout.
 */
#include "letters/WordTemplate.h"

#include "platform/office/OoxmlParts.h"
#include "platform/office/XmlTree.h"

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace hlm::letters {

namespace {

using ooxml::readPart;
using ooxml::writePart;

const QString kSettingsPart = QStringLiteral("word/settings.xml");
const QString kWNs = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kRNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kWpNs = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
// An inch is 914400 EMU, and 914400 / 96 = 9525.
constexpr qint64 EmuPerPixel = 9525; // at 96 pixels an inch

// What a field's instruction asks: its keyword and its name.
struct Instruction {
    // Upper case, so that kindOf can compare exactly whatever case the template uses.
    QString keyword;
    // The full name for a DOCVARIABLE; for other fields the file name without folder and
    // extension.
    QString argument;
};

// Field instructions write a backslash in a path twice, hence the first step.
// C:\\Texts\\Terms.docx gives Terms. A name that merely begins with a dot, such as .rtf, is kept
// whole.
QString baseNameWithoutExtension(QString path)
{
    path.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

// Splits at the first white space and takes one argument, quoted or bare; switches after it are
// ignored. INCLUDETEXT "C:\\Texts\\Terms.docx" \* MERGEFORMAT gives the keyword INCLUDETEXT and
// the argument Terms.
Instruction parseInstruction(const QString& instr)
{
    const QString text = instr.trimmed();
    const qsizetype space = text.indexOf(QRegularExpression(QStringLiteral("\\s")));
    Instruction out;
    out.keyword = (space < 0 ? text : text.left(space)).toUpper();
    const QString rest = space < 0 ? QString() : text.mid(space).trimmed();
    if (rest.startsWith(QLatin1Char('"'))) {
        const qsizetype close = rest.indexOf(QLatin1Char('"'), 1);
        // If the closing quote is missing, the rest of the instruction is the argument.
        out.argument = close < 0 ? rest.mid(1) : rest.mid(1, close - 1);
    } else {
        const qsizetype end = rest.indexOf(QRegularExpression(QStringLiteral("\\s")));
        out.argument = end < 0 ? rest : rest.left(end);
    }
    // A variable name may hold a dot that merge splits at; cutting an extension would turn
    // "Client.Name" into "Client".
    if (out.keyword != QLatin1String("DOCVARIABLE"))
        out.argument = baseNameWithoutExtension(out.argument);
    return out;
}

// Other fields, such as page numbers, give nothing, and both placeholders() and merge() then leave
// them alone.
std::optional<TTemplatePlaceholder::Kind> kindOf(const QString& keyword)
{
    if (keyword == QLatin1String("DOCVARIABLE"))
        return TTemplatePlaceholder::Kind::DocVariable;
    if (keyword == QLatin1String("INCLUDETEXT"))
        return TTemplatePlaceholder::Kind::IncludeText;
    if (keyword == QLatin1String("INCLUDEPICTURE"))
        return TTemplatePlaceholder::Kind::IncludePicture;
    return std::nullopt;
}

// One field of a part: a complex one (begin to end runs) or a simple one.
struct Field {
    XmlNode* begin = nullptr; // the begin run, or the fldSimple element
    XmlNode* end = nullptr;   // the end run; null for a simple field
    XmlNode* format = nullptr; // the run whose look the value takes
    Instruction instruction;
};

// A complex field is spread over sibling runs: begin, instruction, separate, result, end. The
// stack follows fields nested in one another, and a field is reported only when the stack is empty
// again, so just the outermost counts; one inside it disappears with it when it is removed.
QList<Field> findFields(XmlNode& top)
{
    struct Open {
        XmlNode* begin;
        // Collected piece by piece, because Word may split one instruction over several runs.
        QString instr;
        bool separated = false;
        XmlNode* format = nullptr;
    };
    QList<Open> stack;
    QList<Field> fields;
    WalkElements(top, [&](XmlNode& n) {
        if (n.is(QStringLiteral("w:fldSimple"))) {
            // A simple field inside an open complex one belongs to that field's content and is not
            // listed.
            if (stack.isEmpty())
                fields.append({&n, nullptr, n.child(QStringLiteral("w:r")),
                               parseInstruction(n.attribute(QStringLiteral("w:instr")))});
            return;
        }
        if (!n.is(QStringLiteral("w:r")))
            return;
        const QString type = FieldCharType(n);
        if (type == QLatin1String("begin")) {
            // The begin run stands in as the format until a result run turns up, so a field
            // without a result still has a look to pass on.
            stack.append({&n, QString(), false, &n});
        } else if (type == QLatin1String("separate")) {
            if (!stack.isEmpty())
                stack.last().separated = true;
        } else if (type == QLatin1String("end")) {
            // An end without a begin is ignored.
            if (stack.isEmpty())
                return;
            const Open open = stack.takeLast();
            if (stack.isEmpty())
                fields.append({open.begin, &n, open.format, parseInstruction(open.instr)});
        } else if (!stack.isEmpty()) {
            // Before the separator, instruction text is added to the innermost open field; after
            // it, the first run met replaces the begin run as format. A format still equal to
            // begin is the sign that no result run has been taken yet.
            if (const XmlNode* instr = n.child(QStringLiteral("w:instrText")); instr && !stack.last().separated)
                stack.last().instr += instr->textContent();
            else if (stack.last().separated && stack.last().format == stack.last().begin)
                stack.last().format = &n; // the first run of the result
        }
    });
    return fields;
}

// A paragraph given as the node is returned itself; null means that the node lies in no paragraph.
XmlNode* paragraphOf(XmlNode* node)
{
    while (node && !node->is(QStringLiteral("w:p")))
        node = node->parent;
    return node;
}

// Every run (and simple field) between begin and end, both included, in document order.
QList<XmlNode*> nodesBetween(XmlNode& top, XmlNode* begin, XmlNode* end)
{
    // A run directly inside a simple field already listed is left out, because taking that field
    // away takes the run too and its pointer would no longer be valid.
    QList<XmlNode*> runs;
    bool inside = false;
    WalkElements(top, [&](XmlNode& n) {
        if (&n == begin)
            inside = true;
        if (inside && (n.is(QStringLiteral("w:r")) || n.is(QStringLiteral("w:fldSimple"))) && !runs.contains(n.parent))
            runs.append(&n);
        if (&n == end)
            inside = false;
    });
    return runs;
}

struct Place {
    XmlNode* parent = nullptr;
    int index = 0;
};

// Takes the field out of the part and returns where its value goes. A field
// whose result ran over several paragraphs leaves its first paragraph holding
// what followed it in the last.
Place removeField(XmlNode& top, const Field& f)
{
    // A simple field is one element, so its result goes with it.
    if (!f.end) {
        Place p{f.begin->parent, f.begin->indexInParent()};
        f.begin->parent->takeChild(p.index);
        return p;
    }
    XmlNode* firstParagraph = paragraphOf(f.begin);
    XmlNode* lastParagraph = paragraphOf(f.end);
    // Noted before anything is removed. It stays right afterwards because the nodes taken out
    // stand at the begin run or behind it.
    Place place{f.begin->parent, f.begin->indexInParent()};
    const QList<XmlNode*> runs = nodesBetween(top, f.begin, f.end);
    // Paragraphs wholly inside the field go whole.
    QList<XmlNode*> paragraphs;
    // The first and last paragraphs are spared here, since they may hold text outside the field.
    for (XmlNode* r : runs) {
        XmlNode* p = paragraphOf(r);
        if (p && p != firstParagraph && p != lastParagraph && !paragraphs.contains(p))
            paragraphs.append(p);
    }
    // Single runs are taken out while the paragraphs are still in the tree, because paragraphOf(r)
    // climbs through them. Runs in a paragraph that goes whole are left to go with it.
    for (XmlNode* r : runs)
        if (!paragraphs.contains(paragraphOf(r)))
            r->parent->takeChild(r->indexInParent());
    for (XmlNode* p : paragraphs)
        if (p->parent)
            p->parent->takeChild(p->indexInParent());
    // A field that begins in "A [" and ends in "] B" leaves one paragraph with A and B, and the
    // place lies between them. If the begin run is not a direct child of the first paragraph, the
    // rest is added at that paragraph's end instead.
    if (firstParagraph && lastParagraph && firstParagraph != lastParagraph && lastParagraph->parent) {
        // The rest of the last paragraph joins the first after the value.
        int at = place.parent == firstParagraph ? place.index : int(firstParagraph->children.size());
        while (!lastParagraph->children.empty()) {
            std::unique_ptr<XmlNode> c = lastParagraph->takeChild(0);
            // The joined paragraph keeps the properties of the first; a second w:pPr would break
            // the schema.
            if (c->is(QStringLiteral("w:pPr")))
                continue;
            firstParagraph->insert(at++, std::move(c));
        }
        lastParagraph->parent->takeChild(lastParagraph->indexInParent());
    }
    return place;
}

// Null when there is no format run, when it has no properties or when it is a simple field instead
// of a run; the text then takes the look of its paragraph.
std::unique_ptr<XmlNode> runProperties(const XmlNode* formatRun)
{
    if (!formatRun)
        return nullptr;
    const XmlNode* rPr = formatRun->is(QStringLiteral("w:r")) ? formatRun->child(QStringLiteral("w:rPr")) : nullptr;
    return rPr ? rPr->clone() : nullptr;
}

// A run showing the text, line breaks as breaks.
std::unique_ptr<XmlNode> textRun(const QString& text, const XmlNode* formatRun)
{
    auto run = XmlNode::element(QStringLiteral("w:r"));
    if (auto rPr = runProperties(formatRun))
        run->append(std::move(rPr));
    QString normalised = text;
    // The pair is replaced first, otherwise "\r\n" would become two line breaks.
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = normalised.split(QLatin1Char('\n'));
    // "a\nb" gives a text, a break and a text. A text that starts with a line break gives the
    // break first, which merge uses to append further lines. Empty text leaves a run with no w:t
    // in it.
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            run->append(XmlNode::element(QStringLiteral("w:br")));
        if (lines.at(i).isEmpty())
            continue;
        XmlNode* t = run->append(XmlNode::element(QStringLiteral("w:t"), {{QStringLiteral("xml:space"), QStringLiteral("preserve")}}));
        t->append(XmlNode::textNode(lines.at(i)));
    }
    return run;
}

void ensureNamespace(XmlNode& top, const QString& prefix, const QString& uri)
{
    // A prefix the part already declares is left as it is.
    if (!top.hasAttribute(QStringLiteral("xmlns:") + prefix))
        top.setAttribute(QStringLiteral("xmlns:") + prefix, uri);
}

// A picture part of its own for the part's drawing; returns its relationship id.
QString addPicture(OoxmlPackage& package, const QString& partName, const QByteArray& jpeg)
{
    // Uses a free name each time, so a picture that other drawings still show is not overwritten.
    // The relationship belongs to partName, as a header resolves ids through its own
    // relationships, not the main document's.
    const QString media = package.freePartName(QStringLiteral("word/media"), QStringLiteral("hlm-picture"), QStringLiteral("jpeg"));
    package.setPart(media, jpeg);
    ooxml::ensureDefaultContentType(package, QStringLiteral("jpeg"), QStringLiteral("image/jpeg"));
    return ooxml::addRelationship(package, partName, QLatin1String(ooxml::RelImage), media);
}

// The size of a picture read from its header alone; nothing when it is no picture.
std::optional<QSize> pictureSize(const QByteArray& bytes)
{
    // Also serves merge as the test of whether the caller's bytes are a usable picture; empty
    // bytes, the sign for "none", fail it at once.
    if (bytes.isEmpty())
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid())
        return std::nullopt;
    return size;
}

// Sets the document variables, all in one writing of the settings part.
void setDocVariables(OoxmlPackage& package, const QList<QPair<QString, QString>>& variables)
{
    if (variables.isEmpty())
        return;
    std::optional<XmlTree> settings = readPart(package, kSettingsPart);
    // Without a readable settings part the variables are not stored, though merge has already put
    // their values into the text.
    if (!settings)
        return;
    XmlNode* top = TopElement(*settings);
    if (!top)
        return;
    XmlNode* vars = top->child(QStringLiteral("w:docVars"));
    if (!vars) {
        // Where the schema puts them: before the revision ids and what follows them.
        static const QStringList after = {QStringLiteral("w:rsids"), QStringLiteral("m:mathPr"),
                                          QStringLiteral("w:attachedSchema"), QStringLiteral("w:themeFontLang"),
                                          QStringLiteral("w:clrSchemeMapping"), QStringLiteral("w:doNotIncludeSubdocsInStats"),
                                          QStringLiteral("w:shapeDefaults"), QStringLiteral("w:decimalSymbol"),
                                          QStringLiteral("w:listSeparator")};
        // The new element goes before the first of these siblings, or at the end if there is none,
        // because the schema fixes the order of settings.
        int at = int(top->children.size());
        for (size_t i = 0; i < top->children.size(); ++i)
            if (top->children[i]->kind == XmlNode::Kind::Element && after.contains(top->children[i]->name)) {
                at = int(i);
                break;
            }
        vars = top->insert(at, XmlNode::element(QStringLiteral("w:docVars")));
    }
    // An existing variable is updated and a new one appended. A name that comes twice ends as one
    // entry with the later value.
    for (const auto& [name, value] : variables) {
        XmlNode* found = nullptr;
        for (auto& v : vars->children)
            if (v->is(QStringLiteral("w:docVar")) && v->attribute(QStringLiteral("w:name")) == name)
                found = v.get();
        if (found)
            found->setAttribute(QStringLiteral("w:val"), value);
        else
            vars->append(XmlNode::element(QStringLiteral("w:docVar"), {{QStringLiteral("w:name"), name}, {QStringLiteral("w:val"), value}}));
    }
    writePart(package, kSettingsPart, *settings);
}

struct Drawing {
    // The pointers lead into the part's tree; docPr and blip are null when the drawing has no such
    // element.
    XmlNode* drawing = nullptr;
    XmlNode* docPr = nullptr;
    XmlNode* blip = nullptr;
    QString name; // the placeholder's name; empty for an ordinary picture
};

QList<Drawing> findDrawings(XmlNode& top, const OoxmlPackage& package, const QString& partName)
{
    QList<Drawing> drawings;
    WalkElements(top, [&](XmlNode& n) {
        if (!n.is(QStringLiteral("w:drawing")))
            return;
        Drawing d;
        d.drawing = &n;
        // A drawing may contain several of each, and the first stands for the whole.
        const QList<XmlNode*> docPrs = n.descendants(QStringLiteral("wp:docPr"));
        const QList<XmlNode*> blips = n.descendants(QStringLiteral("a:blip"));
        d.docPr = docPrs.isEmpty() ? nullptr : docPrs.first();
        d.blip = blips.isEmpty() ? nullptr : blips.first();
        const QString shown = d.docPr ? d.docPr->attribute(QStringLiteral("name")) : QString();
        // The drawing's visible name decides. If it is an ordinary one, the picture file is asked,
        // so a placeholder whose drawing has lost its name is still found through the comment in
        // its JPEG.
        if (IsPicturePlaceholderName(shown)) {
            d.name = shown;
        } else if (d.blip) {
            const QString target = ooxml::relationshipTarget(package, partName, d.blip->attribute(QStringLiteral("r:embed")));
            if (!target.isEmpty())
                d.name = PlaceholderNameInJpeg(package.part(target));
        }
        // Ordinary pictures are listed too, with an empty name, because merge counts them when it
        // numbers drawings.
        drawings.append(d);
    });
    return drawings;
}

// The first section's primary header part, if it has one.
QString firstHeaderPart(XmlNode& body, const OoxmlPackage& package, const QString& mainPart)
{
    // The first w:sectPr found describes the first section. Only the "default" reference is looked
    // for, so a first page header is not merged.
    QList<XmlNode*> sections = body.descendants(QStringLiteral("w:sectPr"));
    if (sections.isEmpty())
        return {};
    for (auto& ref : sections.first()->children)
        if (ref->is(QStringLiteral("w:headerReference")) && ref->attribute(QStringLiteral("w:type")) == QLatin1String("default"))
            return ooxml::relationshipTarget(package, mainPart, ref->attribute(QStringLiteral("r:id")));
    return {};
}

} // namespace

// A run without a field character gives an empty string, which findFields takes as instruction or
// result.
QString FieldCharType(const XmlNode& run)
{
    const XmlNode* f = run.child(QStringLiteral("w:fldChar"));
    return f ? f->attribute(QStringLiteral("w:fldCharType")) : QString();
}

std::unique_ptr<XmlNode> InlinePictureRun(const QString& relationshipId, const QSize& size, const QString& name, int id)
{
    // At least one pixel, so that the drawing has an extent; 200 by 100 pixels become 1905000 by
    // 952500 EMU.
    const QString cx = QString::number(qMax(1, size.width()) * EmuPerPixel);
    const QString cy = QString::number(qMax(1, size.height()) * EmuPerPixel);
    // The name is escaped because it stands inside attributes. It is filled in together with the
    // relationship id in a single arg call, so a percent sign and digit in the name is not taken
    // for a marker.
    const QString xml = QStringLiteral(
        "<w:r xmlns:w=\"%1\" xmlns:r=\"%2\" xmlns:wp=\"%3\"><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
        "<wp:extent cx=\"%4\" cy=\"%5\"/><wp:docPr id=\"%6\" name=\"%7\"/>"
        "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
        "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
        "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
        "<pic:nvPicPr><pic:cNvPr id=\"0\" name=\"%7\"/><pic:cNvPicPr/></pic:nvPicPr>"
        "<pic:blipFill><a:blip r:embed=\"%8\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
        "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%4\" cy=\"%5\"/></a:xfrm>"
        "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>"
        "</wp:inline></w:drawing></w:r>")
                            .arg(kWNs, kRNs, kWpNs, cx, cy)
                            .arg(id)
                            .arg(name.toHtmlEscaped(), relationshipId);
    std::optional<XmlTree> t = XmlTree::parse(xml.toUtf8());
    // Takes the run out of the temporary tree, which ends with this function. Its namespace
    // attributes were needed for parsing; once they are cleared, the receiving part has to declare
    // w, r and wp, which merge sees to.
    std::unique_ptr<XmlNode> run = t->root().takeChild(0);
    // The part declares these prefixes itself.
    run->attributes.clear();
    return run;
}

// Accepts "Image 1", "floorplan 12" or "MainImage", each optionally followed by three spaces and a
// letter, as in "Image 1   B". "Image" without a number and "Image 1000" are ordinary names.
bool IsPicturePlaceholderName(const QString& name)
{
    static const QRegularExpression numbered(
        QStringLiteral("^(Image|Aerial|Floorplan|Other|StreetMap|EPCGraph) (\\d{1,3})(   [A-Z])?$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression main(QStringLiteral("^(MainImage|Thumbnail)(   [A-Z])?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return numbered.match(name).hasMatch() || main.match(name).hasMatch();
}

QString PlaceholderNameInJpeg(const QByteArray& jpeg)
{
    // Walk the JPEG's segments up to the image data, looking for a comment (COM).
    if (jpeg.size() < 4 || uchar(jpeg[0]) != 0xFF || uchar(jpeg[1]) != 0xD8)
        return {};
    // Behind the two bytes of the start marker. From here a segment is FF, a marker byte, a
    // two-byte length and the data, so at least four bytes must be left to read one.
    qsizetype at = 2;
    while (at + 4 <= jpeg.size()) {
        if (uchar(jpeg[at]) != 0xFF)
            return {};
        const uchar marker = uchar(jpeg[at + 1]);
        // Start of scan or end of image: no more header segments follow.
        if (marker == 0xDA || marker == 0xD9)
            return {};
        // Big-endian, and counting its own two bytes but not the marker. A comment
        // "HLM-Placeholder: Image 1" has 24 characters, so its length is 26 and the text starts at
        // at + 4.
        const int length = (uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]);
        // A length below 2 is impossible, and one that runs past the end means a cut-off file;
        // both end the search without a name.
        if (length < 2 || at + 2 + length > jpeg.size())
            return {};
        if (marker == 0xFE) {
            const QString comment = QString::fromUtf8(jpeg.mid(at + 4, length - 2)).trimmed();
            static const QString prefix = QStringLiteral("HLM-Placeholder: ");
            // Comments without this prefix are skipped and the walk goes on. The first one with it
            // decides, even if its name is not accepted.
            if (comment.startsWith(prefix)) {
                const QString name = comment.mid(prefix.size()).trimmed();
                return IsPicturePlaceholderName(name) ? name : QString();
            }
        }
        at += 2 + length;
    }
    return {};
}

// Gives nothing, with the reason in error, when the bytes are no package or the main part cannot
// be read.
std::optional<WordTemplate> WordTemplate::fromBytes(const QByteArray& docx, QString* error)
{
    std::optional<OoxmlPackage> package = OoxmlPackage::fromBytes(docx, error);
    if (!package)
        return std::nullopt;
    WordTemplate t;
    t.m_package = std::move(*package);
    // The usual name, kept unless the package relationships name another part.
    t.m_mainPart = QStringLiteral("word/document.xml");
    std::optional<XmlTree> rels = readPart(t.m_package, QStringLiteral("_rels/.rels"));
    if (rels) {
        if (XmlNode* top = TopElement(*rels))
            for (auto& r : top->children)
                if (r->attribute(QStringLiteral("Type")).endsWith(QLatin1String("/officeDocument"))) {
                    QString target = r->attribute(QStringLiteral("Target"));
                    // A target may be written from the package root with a slash, while entry
                    // names have none.
                    if (target.startsWith(QLatin1Char('/')))
                        target = target.mid(1);
                    if (OoxmlPackage::isSafeEntryName(target))
                        t.m_mainPart = target;
                }
    }
    // Read only to report an unreadable main part now; the methods parse it again when they need
    // it.
    std::optional<XmlTree> main = readPart(t.m_package, t.m_mainPart, error);
    if (!main)
        return std::nullopt;
    return t;
}

QList<TTemplatePlaceholder> WordTemplate::placeholders() const
{
    QList<TTemplatePlaceholder> out;
    std::optional<XmlTree> main = readPart(m_package, m_mainPart);
    if (!main)
        return out;
    XmlNode* top = TopElement(*main);
    const QString header = firstHeaderPart(*top, m_package, m_mainPart);
    // Lists a part's fields before its drawings, so the list does not follow the page strictly. A
    // placeholder used twice appears twice.
    auto collect = [&](const QString& partName, bool inHeader) {
        std::optional<XmlTree> tree = readPart(m_package, partName);
        if (!tree || !TopElement(*tree))
            return;
        XmlNode* root = TopElement(*tree);
        for (const Field& f : findFields(*root))
            if (const auto kind = kindOf(f.instruction.keyword))
                out.append({*kind, f.instruction.argument, inHeader});
        for (const Drawing& d : findDrawings(*root, m_package, partName))
            if (!d.name.isEmpty())
                out.append({TTemplatePlaceholder::Kind::Picture, d.name, inHeader});
    };
    collect(m_mainPart, false);
    if (!header.isEmpty())
        collect(header, true);
    return out;
}

// Nothing means that the variable is not defined; an empty string means that it is defined as
// empty.
std::optional<QString> WordTemplate::docVariable(const QString& name) const
{
    std::optional<XmlTree> settings = readPart(m_package, kSettingsPart);
    if (!settings || !TopElement(*settings))
        return std::nullopt;
    if (XmlNode* vars = TopElement(*settings)->child(QStringLiteral("w:docVars")))
        for (auto& v : vars->children)
            if (v->is(QStringLiteral("w:docVar")) && v->attribute(QStringLiteral("w:name")) == name)
                return v->attribute(QStringLiteral("w:val"));
    return std::nullopt;
}

// Returns the number of fields taken out plus the drawings given a new picture. A field counts
// even if no value came for it, since it disappears all the same.
int WordTemplate::merge(const TTemplateValues& values)
{
    std::optional<XmlTree> main = readPart(m_package, m_mainPart);
    if (!main || !TopElement(*main))
        return 0;
    // Has to be found before the first mergePart call, which moves the tree out of main.
    const QString header = firstHeaderPart(*TopElement(*main), m_package, m_mainPart);
    int replaced = 0;
    int pictureCount = 0;
    QList<QPair<QString, QString>> variables;
    auto mergePart = [&](const QString& partName) {
        std::optional<XmlTree> tree = partName == m_mainPart ? std::move(main) : readPart(m_package, partName);
        if (!tree || !TopElement(*tree))
            return;
        XmlNode* top = TopElement(*tree);
        // The runs from InlinePictureRun carry no declarations, so the part's top element must
        // have these prefixes.
        ensureNamespace(*top, QStringLiteral("w"), kWNs);
        ensureNamespace(*top, QStringLiteral("r"), kRNs);
        ensureNamespace(*top, QStringLiteral("wp"), kWpNs);
        QList<Field> fields = findFields(*top);
        // From the last field to the first, so that what is inserted or moved behind a field does
        // not disturb the ones before it that are still to be done.
        for (auto it = fields.crbegin(); it != fields.crend(); ++it) {
            const Field& f = *it;
            const auto kind = kindOf(f.instruction.keyword);
            if (!kind)
                continue;
            // Cloned first, because the format run is usually part of the field and is destroyed
            // by removeField.
            std::unique_ptr<XmlNode> format = f.format ? f.format->clone() : nullptr;
            const Place place = removeField(*top, f);
            ++replaced;
            if (*kind == TTemplatePlaceholder::Kind::DocVariable) {
                const QString full = f.instruction.argument;
                // "Client.Name" asks for table Client and column Name; "Name" has an empty table.
                // Only the first dot splits, so "A.B.C" gives A and B.C.
                const qsizetype dot = full.indexOf(QLatin1Char('.'));
                const QString table = dot < 0 ? QString() : full.left(dot);
                const QString column = dot < 0 ? full : full.mid(dot + 1);
                const QString value = values.fieldValue ? values.fieldValue(table, column) : QString();
                // Stored under the full name with its dot, as the field spelled it.
                variables.append({full, value});
                place.parent->insert(place.index, textRun(value, format.get()));
            } else if (*kind == TTemplatePlaceholder::Kind::IncludeText) {
                const std::optional<QStringList> text =
                    values.richText ? values.richText(f.instruction.argument) : std::nullopt;
                // With no text to include, the field simply vanishes and the text around it closes
                // up.
                if (!text || text->isEmpty())
                    continue;
                XmlNode* paragraph = paragraphOf(place.parent);
                place.parent->insert(place.index, textRun(text->first(), format.get()));
                // New paragraphs can be set beside the old one only when the field stood directly
                // in it; inside another element, such as a hyperlink, they would have to split
                // that element.
                if (!paragraph || !paragraph->parent || place.parent != paragraph) {
                    // Not directly in a paragraph: the rest follows as lines.
                    for (int i = 1; i < text->size(); ++i)
                        place.parent->insert(place.index + i, textRun(QStringLiteral("\n") + text->at(i), format.get()));
                    continue;
                }
                // The included paragraphs: what followed the field moves to the last.
                XmlNode* previous = paragraph;
                // Three texts for a field in "A [field] B" give the paragraphs "A first", "second"
                // and "third B". New paragraphs take the properties of the one that held the
                // field.
                for (int i = 1; i < text->size(); ++i) {
                    auto p = XmlNode::element(QStringLiteral("w:p"));
                    if (const XmlNode* pPr = paragraph->child(QStringLiteral("w:pPr")))
                        p->append(pPr->clone());
                    p->append(textRun(text->at(i), format.get()));
                    previous = previous->parent->insert(previous->indexInParent() + 1, std::move(p));
                }
                // The first text stands at place.index, so whatever comes after it is moved. With
                // a single text there is no new paragraph and the rest stays where it is.
                if (previous != paragraph)
                    while (int(paragraph->children.size()) > place.index + 1)
                        previous->append(paragraph->takeChild(place.index + 1));
            } else if (*kind == TTemplatePlaceholder::Kind::IncludePicture) {
                const QByteArray jpeg = values.picture ? values.picture(f.instruction.argument) : QByteArray();
                // Bytes that are no picture count as none: the field is gone and nothing takes its
                // place.
                if (!pictureSize(jpeg))
                    continue;
                // Made from the part being merged, so that the id resolves in a header as well.
                const QString id = addPicture(m_package, partName, jpeg);
                place.parent->insert(place.index,
                                     InlinePictureRun(id, pictureSize(jpeg).value_or(QSize(1, 1)), QStringLiteral("Picture %1").arg(9000 + replaced), 9000 + replaced));
            }
        }
        // Searched only after the fields are done, since removing a field may destroy drawings in
        // its result and leave pointers to them invalid. Pictures just inserted for fields are
        // found here too and raise the count.
        for (const Drawing& d : findDrawings(*top, m_package, partName)) {
            // Runs on from the main part into the header, so the numbers in the new names do not
            // repeat.
            ++pictureCount;
            if (d.name.isEmpty())
                continue;
            const QByteArray jpeg = values.picture ? values.picture(d.name) : QByteArray();
            if (pictureSize(jpeg) && d.blip) {
                // Only the image reference changes; the drawing keeps the size and position the
                // template gave it.
                d.blip->setAttribute(QStringLiteral("r:embed"), addPicture(m_package, partName, jpeg));
                // A linked picture becomes an embedded one.
                for (int i = int(d.blip->attributes.size()) - 1; i >= 0; --i)
                    if (d.blip->attributes.at(i).first == QLatin1String("r:link"))
                        d.blip->attributes.removeAt(i);
                // As a picture put in its place would be: no longer a placeholder.
                if (d.docPr)
                    d.docPr->setAttribute(QStringLiteral("name"), QStringLiteral("Picture %1").arg(pictureCount));
                ++replaced;
            } else if (d.docPr) {
                // No such picture: the sample stays, marked as handled.
                const QString old = d.docPr->attribute(QStringLiteral("name"));
                // As the second drawing, "Image 3" becomes "Pct 2 3" and "MainImage" becomes "Pct
                // 2 MainImage". Neither matches a placeholder name any more. This case does not
                // add to the returned count.
                const qsizetype space = old.indexOf(QLatin1Char(' '));
                d.docPr->setAttribute(QStringLiteral("name"),
                                      QStringLiteral("Pct %1 %2").arg(pictureCount).arg(space < 0 ? old : old.mid(space + 1)));
            }
        }
        writePart(m_package, partName, *tree);
    };
    // The main part goes first because its tree was parsed above and is handed over here; the
    // header is read inside the lambda.
    mergePart(m_mainPart);
    if (!header.isEmpty())
        mergePart(header);
    // In document order, as the fields were met.
    std::reverse(variables.begin(), variables.end());
    // Once for both parts, so the settings are parsed and written a single time.
    setDocVariables(m_package, variables);
    return replaced;
}

} // namespace hlm::letters
