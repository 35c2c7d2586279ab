/*
 * Edits a .docx held as an OoxmlPackage: it replaces text, sets margins, manages sections with
 * their headers and footers, joins two documents and keeps custom properties. Nothing is
 * remembered between calls; an operation reads a part into an XmlTree, changes nodes in place and
 * writes the part back. Section work goes through sections() and sectionAt(), whose results point
 * into that tree, and through childOrMake(), which places new elements in schema order. A tree
 * read before another function writes the same part would undo that function's work when written,
 * so AppendDocument reads the main part afresh after its two helpers.
 */
#include "letters/WordContainerRules.h"

#include "platform/office/OoxmlParts.h"
#include "platform/office/XmlTree.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>
#include <functional>

namespace hlm::letters {

namespace {

const QString kMain = QStringLiteral("word/document.xml");
const QString kRelHeader = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/header");
const QString kRelFooter = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer");
const QString kWNs = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kRNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// For parts the operation cannot do without: a part that is absent, unparsable or has no top
// element ends in an exception carrying the reader's message. Functions that can go on without a
// part call ooxml::readPart themselves.
XmlTree readOrFail(const OoxmlPackage& package, const QString& part)
{
    QString error;
    std::optional<XmlTree> tree = ooxml::readPart(package, part, &error);
    if (!tree || !TopElement(*tree))
        throw EWordContainer(QStringLiteral("The document cannot be read: %1").arg(error).toStdString());
    return std::move(*tree);
}

// The result points into the tree, so the tree has to outlive it and whatever is reached from it.
XmlNode* bodyOf(XmlTree& tree)
{
    XmlNode* body = TopElement(tree)->child(QStringLiteral("w:body"));
    if (!body)
        throw EWordContainer("The document has no body");
    return body;
}

// The section properties in order: those ending a paragraph, then the body's last one.
QList<XmlNode*> sections(XmlNode& body, bool make = false)
{
    QList<XmlNode*> out;
    // Looks at direct children of the body only, so section properties deeper down, such as in a
    // table cell, are not counted.
    for (auto& c : body.children)
        if (c->is(QStringLiteral("w:p")))
            if (XmlNode* pPr = c->child(QStringLiteral("w:pPr")))
                if (XmlNode* s = pPr->child(QStringLiteral("w:sectPr")))
                    out << s;
    // The final section's properties stand directly in the body, not in a paragraph. With make
    // set, a missing one is appended, so the list then has at least one entry and its last entry
    // is a child of the body.
    XmlNode* last = body.child(QStringLiteral("w:sectPr"));
    if (!last && make)
        last = body.append(XmlNode::element(QStringLiteral("w:sectPr")));
    if (last)
        out << last;
    return out;
}

// Numbers run from 1: with three sections 1 to 3 are accepted, while 0 and 4 throw. Because
// missing properties of the last section are made first, section 1 exists in a document that has
// no w:sectPr at all.
XmlNode* sectionAt(XmlNode& body, int number)
{
    const QList<XmlNode*> all = sections(body, true);
    if (number < 1 || number > all.size())
        throw EWordContainer(QStringLiteral("The document has no section %1.").arg(number).toStdString());
    return all.at(number - 1);
}

// The child of that name, made where the schema's order wants it when missing.
XmlNode* childOrMake(XmlNode& parent, const QString& name, const QStringList& order)
{
    // An existing child is returned with its attributes as they are, so callers change only what
    // they set.
    if (XmlNode* c = parent.child(name))
        return c;
    // The new element goes before the first sibling that ranks after it, or at the end. Adding
    // w:pgMar (rank 6) to a parent holding w:pgSz (5) and w:cols (11) stops at w:cols and inserts
    // at index 1. Siblings not in the list rank -1 and are passed over.
    const int rank = int(order.indexOf(name));
    int at = int(parent.children.size());
    for (size_t i = 0; i < parent.children.size(); ++i) {
        const XmlNode& c = *parent.children[i];
        if (c.kind == XmlNode::Kind::Element && order.indexOf(c.name) > rank) {
            at = int(i);
            break;
        }
    }
    return parent.insert(at, XmlNode::element(name));
}

// The schema defines the children of w:sectPr as a sequence, and a misplaced element makes the
// document invalid. Ranks in childOrMake are positions in this list, so a new name must be put in
// at its proper place.
const QStringList& sectPrOrder()
{
    static const QStringList order = {
        QStringLiteral("w:headerReference"), QStringLiteral("w:footerReference"), QStringLiteral("w:footnotePr"),
        QStringLiteral("w:endnotePr"), QStringLiteral("w:type"), QStringLiteral("w:pgSz"), QStringLiteral("w:pgMar"),
        QStringLiteral("w:paperSrc"), QStringLiteral("w:pgBorders"), QStringLiteral("w:lnNumType"),
        QStringLiteral("w:pgNumType"), QStringLiteral("w:cols"), QStringLiteral("w:formProt"), QStringLiteral("w:vAlign"),
        QStringLiteral("w:noEndnote"), QStringLiteral("w:titlePg"), QStringLiteral("w:textDirection"),
        QStringLiteral("w:bidi"), QStringLiteral("w:rtlGutter"), QStringLiteral("w:docGrid")};
    return order;
}

// Off is written as an explicit 0 instead of taking the element out, so the setting is stated
// either way.
void setOnOff(XmlNode& sectPr, const QString& name, bool on)
{
    XmlNode* c = childOrMake(sectPr, name, sectPrOrder());
    c->setAttribute(QStringLiteral("w:val"), on ? QStringLiteral("1") : QStringLiteral("0"));
}

// The header and footer parts of the document, by relationship.
QStringList headerFooterParts(const OoxmlPackage& package)
{
    QStringList parts;
    // Without a relationships part the main document names no headers or footers, and the empty
    // list is a normal answer.
    std::optional<XmlTree> rels = ooxml::readPart(package, ooxml::relationshipsPartOf(kMain));
    if (!rels || !TopElement(*rels))
        return parts;
    for (auto& r : TopElement(*rels)->children) {
        const QString type = r->attribute(QStringLiteral("Type"));
        if (type != kRelHeader && type != kRelFooter)
            continue;
        const QString target = ooxml::relationshipTarget(package, kMain, r->attribute(QStringLiteral("Id")));
        // Several sections may name one part through different relationships. Listing it once
        // keeps ReplaceAllDocument from replacing in it, and counting it, twice.
        if (!target.isEmpty() && package.has(target) && !parts.contains(target))
            parts << target;
    }
    return parts;
}

// The text nodes of a paragraph's own runs (not those of paragraphs nested in it).
QList<XmlNode*> paragraphTexts(XmlNode& paragraph)
{
    QList<XmlNode*> texts;
    // A std::function, because the lambda has to call itself by name. It stops at a nested w:p,
    // for instance in a text box, since replaceInPart handles that paragraph by itself.
    std::function<void(XmlNode&)> visit = [&](XmlNode& n) {
        for (auto& c : n.children) {
            if (c->kind != XmlNode::Kind::Element || c->is(QStringLiteral("w:p")))
                continue;
            if (c->is(QStringLiteral("w:t")))
                texts << c.get();
            else
                visit(*c);
        }
    };
    visit(paragraph);
    return texts;
}

// Without xml:space="preserve" Word drops spaces at the ends of a text, and a piece cut at a match
// often begins or ends with one. Empty text leaves the w:t in place without a text node.
void setText(XmlNode& t, const QString& text)
{
    t.children.clear();
    if (!text.isEmpty())
        t.append(XmlNode::textNode(text));
    t.setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
}

// Word may split one phrase over many runs, so the search works on the joined text and the change
// is spread back over the pieces. With pieces "Hel" and "lo Bob", replacing "hello" by "Hi" gives
// "Hi" and " Bob". The old string must not be empty: with an empty new string as well the loop
// would not advance.
int replaceInParagraph(XmlNode& paragraph, const QString& oldString, const QString& newString)
{
    const QList<XmlNode*> texts = paragraphTexts(paragraph);
    QStringList pieces;
    QString whole;
    for (XmlNode* t : texts) {
        pieces << t->textContent();
        whole += pieces.last();
    }
    int count = 0;
    qsizetype from = 0;
    while (true) {
        // The search goes on behind the inserted text, so a new string that contains the old one,
        // such as "a" to "aa", is not matched again.
        const qsizetype at = whole.indexOf(oldString, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        // The pieces the match covers, in the coordinates of the text before
        // this replacement; the first of them takes the new text.
        qsizetype start = 0;
        qsizetype consumed = 0;
        // In the example above the first piece gives 3 characters from cut 0 and takes the new
        // text; the second starts at 3, gives the remaining 2 and takes nothing. A piece that ends
        // at or before the wanted position, an empty one included, is passed over.
        for (int i = 0; i < pieces.size() && consumed < oldString.size(); ++i) {
            const qsizetype size = pieces[i].size();
            const qsizetype end = start + size;
            const qsizetype p = at + consumed;
            if (end > p) {
                const qsizetype cut = p - start;
                const qsizetype take = std::min<qsizetype>(oldString.size() - consumed, size - cut);
                pieces[i] = pieces[i].left(cut) + (consumed == 0 ? newString : QString()) + pieces[i].mid(cut + take);
                consumed += take;
            }
            // Adds the length the piece had before the replacement, because the match position was
            // found in the old text.
            start = end;
        }
        whole = pieces.join(QString());
        from = at + newString.size();
        ++count;
    }
    // A paragraph without a match keeps its nodes untouched.
    if (count > 0)
        for (int i = 0; i < texts.size(); ++i)
            setText(*texts[i], pieces[i]);
    return count;
}

int replaceInPart(OoxmlPackage& package, const QString& part, const QString& oldString, const QString& newString)
{
    // A header or footer that cannot be read counts as no replacements, so it does not stop the
    // rest of the document.
    std::optional<XmlTree> tree = ooxml::readPart(package, part);
    if (!tree || !TopElement(*tree))
        return 0;
    int count = 0;
    WalkElements(*TopElement(*tree), [&](XmlNode& n) {
        if (n.is(QStringLiteral("w:p")))
            count += replaceInParagraph(n, oldString, newString);
    });
    if (count > 0)
        ooxml::writePart(package, part, *tree);
    return count;
}

// Twips are twentieths of a point. One inch gives 72.27 points, times 20 is 1445.4, rounded to
// 1445. The points are narrowed to float before the multiplication, so dropping the cast could
// change results that lie close to a half.
qint64 twips(double inches)
{
    return qint64(std::lround(float(inches * PointsPerInch) * 20.0));
}

// 2 is the first page kind; other numbers fall to the primary one, which the file format calls
// "default".
QString referenceType(int kind)
{
    return kind == 2 ? QStringLiteral("first") : QStringLiteral("default");
}

// Null means that the section has no reference of this kind itself; Word then shows the one of the
// section before.
XmlNode* reference(XmlNode& sectPr, const QString& element, const QString& type)
{
    for (auto& c : sectPr.children)
        if (c->is(element) && c->attribute(QStringLiteral("w:type")) == type)
            return c.get();
    return nullptr;
}

// A header or footer part of its own, copied from the one given (or empty), and its relationship id.
QString copyHeaderFooter(OoxmlPackage& package, const QString& sourcePart, bool header)
{
    const QString stem = header ? QStringLiteral("header") : QStringLiteral("footer");
    const QString part = package.freePartName(QStringLiteral("word"), stem, QStringLiteral("xml"));
    // An empty source name and a source part without content both lead to the minimal part below,
    // whose one empty paragraph the schema requires.
    QByteArray bytes = sourcePart.isEmpty() ? QByteArray() : package.part(sourcePart);
    if (bytes.isEmpty())
        bytes = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:%1 xmlns:w=\"%2\" "
                               "xmlns:r=\"%3\"><w:p/></w:%1>")
                    .arg(header ? QStringLiteral("hdr") : QStringLiteral("ftr"), kWNs, kRNs)
                    .toUtf8();
    package.setPart(part, bytes);
    // Pictures of the copied part are named by its relationships.
    if (!sourcePart.isEmpty() && package.has(ooxml::relationshipsPartOf(sourcePart)))
        package.setPart(ooxml::relationshipsPartOf(part), package.part(ooxml::relationshipsPartOf(sourcePart)));
    // The package's default type for .xml files does not say that this is a header or footer, so
    // the part needs an Override of its own. Part names there begin with a slash, unlike the names
    // used by the package: "word/header2.xml" becomes "/word/header2.xml".
    std::optional<XmlTree> types = ooxml::readPart(package, QStringLiteral("[Content_Types].xml"));
    if (types && TopElement(*types)) {
        TopElement(*types)->append(XmlNode::element(
            QStringLiteral("Override"),
            {{QStringLiteral("PartName"), QLatin1Char('/') + part},
             {QStringLiteral("ContentType"),
              QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.%1+xml").arg(stem)}}));
        ooxml::writePart(package, QStringLiteral("[Content_Types].xml"), *types);
    }
    return ooxml::addRelationship(package, kMain, header ? kRelHeader : kRelFooter, part);
}

// Gives for instance: Error getting custom property: "Ref". The first argument is the verb of the
// failed operation.
QString customError(const char* what, const QString& name)
{
    return QStringLiteral("Error %1 custom property: \"%2\"").arg(QLatin1String(what), name);
}

} // namespace

int ReplaceAllDocument(OoxmlPackage& package, const QString& oldString, const QString& newString)
{
    // An empty search text matches at every position, so it is turned away before
    // replaceInParagraph can loop on it.
    if (oldString.isEmpty())
        return 0;
    int count = replaceInPart(package, kMain, oldString, newString);
    for (const QString& part : headerFooterParts(package))
        count += replaceInPart(package, part, oldString, newString);
    return count;
}

void SetMargins(OoxmlPackage& package, int sectionNumber, double left, double top, double right, double bottom,
                double hdrDist, double ftrDist)
{
    XmlTree doc = readOrFail(package, kMain);
    XmlNode* sectPr = sectionAt(*bodyOf(doc), sectionNumber);
    // An element made here has no attributes yet, and the loop at the end fills the gaps. Those
    // defaults are plain twips at 1440 an inch, whereas a given value goes through twips() and
    // makes one inch 1445.
    XmlNode* pgMar = childOrMake(*sectPr, QStringLiteral("w:pgMar"), sectPrOrder());
    // Zero means "not given", so the order of the calls below matters: the header distance first
    // follows the top margin and is then overwritten by its own value, if there is one. Top 1 with
    // hdrDist 0.5 writes 1445 and then 723 to w:header; with hdrDist 0 the 1445 stays.
    auto set = [&](const char* attribute, double inches) {
        if (inches != 0)
            pgMar->setAttribute(QLatin1String(attribute), QString::number(twips(inches)));
    };
    set("w:left", left);
    set("w:top", top);
    set("w:header", top);
    set("w:right", right);
    set("w:bottom", bottom);
    set("w:footer", bottom);
    set("w:header", hdrDist);
    set("w:footer", ftrDist);
    // Word's page margins always carry these; a made element gets the defaults.
    for (const char* a : {"w:top", "w:right", "w:bottom", "w:left", "w:header", "w:footer", "w:gutter"})
        if (!pgMar->hasAttribute(QLatin1String(a)))
            pgMar->setAttribute(QLatin1String(a), QString::fromLatin1(std::string_view(a) == "w:header" || std::string_view(a) == "w:footer"
                                                                          ? "720"
                                                                          : std::string_view(a) == "w:gutter" ? "0" : "1440"));
    ooxml::writePart(package, kMain, doc);
}

// The package is const, so no missing properties are made here. The minimum of 1 stands for them
// and keeps the count in step with sectionAt, which would make them.
int SectionCount(const OoxmlPackage& package)
{
    XmlTree doc = readOrFail(package, kMain);
    return std::max<int>(1, int(sections(*bodyOf(doc)).size()));
}

// No range check is made here; a number that is negative or too large passes through and is
// refused by sectionAt.
int ResolveSectionNumber(const OoxmlPackage& package, int sectionNumber)
{
    return sectionNumber != 0 ? sectionNumber : SectionCount(package);
}

// Word uses a section's first page header and footer only while w:titlePg is on. Turning it off
// hides those parts but leaves their references in place.
void FirstPageHeaderFooter(OoxmlPackage& package, int sectionNumber, bool different)
{
    const int n = ResolveSectionNumber(package, sectionNumber);
    XmlTree doc = readOrFail(package, kMain);
    setOnOff(*sectionAt(*bodyOf(doc), n), QStringLiteral("w:titlePg"), different);
    ooxml::writePart(package, kMain, doc);
}

void SetSectionHeaderFooter(OoxmlPackage& package)
{
    XmlTree doc = readOrFail(package, kMain);
    const QList<XmlNode*> all = sections(*bodyOf(doc), true);
    // With a single section there is nothing to change, and the package is left unwritten.
    if (all.size() <= 1)
        return;
    // Index 1 is section 2; the first section keeps its own setting.
    for (int i = 1; i < all.size(); ++i)
        setOnOff(*all[i], QStringLiteral("w:titlePg"), false);
    ooxml::writePart(package, kMain, doc);
}

// Only w:start is set, so a number format already on the element stays as it was.
void RestartSectionNumbering(OoxmlPackage& package, int sectionNumber)
{
    const int n = ResolveSectionNumber(package, sectionNumber);
    XmlTree doc = readOrFail(package, kMain);
    XmlNode* pgNum = childOrMake(*sectionAt(*bodyOf(doc), n), QStringLiteral("w:pgNumType"), sectPrOrder());
    pgNum->setAttribute(QStringLiteral("w:start"), QStringLiteral("1"));
    ooxml::writePart(package, kMain, doc);
}

void LinkHFtoPrevious(OoxmlPackage& package, bool sameAs)
{
    // The copies made below change the content types, the relationships and new parts, but not the
    // main part, so this tree stays current until it is written at the end.
    XmlTree doc = readOrFail(package, kMain);
    const QList<XmlNode*> all = sections(*bodyOf(doc), true);
    XmlNode* last = all.last();
    for (const bool header : {true, false}) {
        const QString element = header ? QStringLiteral("w:headerReference") : QStringLiteral("w:footerReference");
        for (const int kind : {2, 1}) {
            const QString type = referenceType(kind);
            XmlNode* own = reference(*last, element, type);
            // Taking the reference out is what links a section to the one before. A lone section
            // has no predecessor and keeps its references.
            if (sameAs) {
                if (own && all.size() > 1)
                    last->takeChild(own->indexInParent());
                continue;
            }
            if (own)
                continue;
            // What the section showed: the nearest earlier section's part of that kind.
            QString shown;
            // Sections without a reference inherit, so the search goes back until one names a
            // part: with three sections it tries index 1, then 0. If none does, the section showed
            // nothing and there is nothing to copy.
            for (int i = int(all.size()) - 2; i >= 0 && shown.isEmpty(); --i)
                if (XmlNode* r = reference(*all[i], element, type))
                    shown = ooxml::relationshipTarget(package, kMain, r->attribute(QStringLiteral("r:id")));
            if (shown.isEmpty())
                continue;
            // A copy, because a part shared with earlier sections would change there as well when
            // edited.
            const QString id = copyHeaderFooter(package, shown, header);
            childOrMake(*last, element, sectPrOrder()); // keeps the schema's place for the kind
            XmlNode* made = nullptr;
            for (auto& c : last->children)
                if (c->is(element) && !c->hasAttribute(QStringLiteral("w:type")))
                    made = c.get();
            made->setAttribute(QStringLiteral("w:type"), type);
            made->setAttribute(QStringLiteral("r:id"), id);
        }
    }
    // The r:id attributes make the document malformed unless the prefix is declared.
    if (!TopElement(doc)->hasAttribute(QStringLiteral("xmlns:r")))
        TopElement(doc)->setAttribute(QStringLiteral("xmlns:r"), kRNs);
    ooxml::writePart(package, kMain, doc);
}

// A section other than the last ends with a paragraph that carries its properties. The body's
// w:sectPr is therefore cloned into a new paragraph just before it, closing the old section, and
// the original goes on to describe the new one.
void AddNewSection(OoxmlPackage& package)
{
    XmlTree doc = readOrFail(package, kMain);
    XmlNode* body = bodyOf(doc);
    XmlNode* last = sections(*body, true).last();
    // The section that ends here keeps the page set-up the new one starts with.
    auto p = XmlNode::element(QStringLiteral("w:p"));
    XmlNode* pPr = p->append(XmlNode::element(QStringLiteral("w:pPr")));
    pPr->append(last->clone());
    body->insert(last->indexInParent(), std::move(p));
    // The new last section starts on a new page and shows what the one before showed.
    for (int i = int(last->children.size()) - 1; i >= 0; --i) {
        // The loop runs from the end so that taking a child does not shift those still to come.
        // Without w:type Word's default applies, a start on the next page; without references the
        // headers and footers are inherited. Margins, paper size and the rest stay.
        const XmlNode& c = *last->children[size_t(i)];
        if (c.is(QStringLiteral("w:headerReference")) || c.is(QStringLiteral("w:footerReference"))
            || c.is(QStringLiteral("w:type")))
            last->takeChild(i);
    }
    ooxml::writePart(package, kMain, doc);
}

void AppendDocument(OoxmlPackage& package, const OoxmlPackage& other)
{
    // Both calls write the main part, so it may be read only after them. They must also run in
    // this order, since the second works on the last section, which the first has just made.
    AddNewSection(package);
    LinkHFtoPrevious(package, false);
    XmlTree doc = readOrFail(package, kMain);
    XmlTree add = readOrFail(other, kMain);
    XmlNode* body = bodyOf(doc);
    XmlNode* last = body->child(QStringLiteral("w:sectPr"));
    // The body's w:sectPr has to remain its last child, so the copied blocks go in before it, with
    // the index moving on to keep their order.
    int at = last ? last->indexInParent() : int(body->children.size());
    // Relationships the copied text names (pictures, links) come along under new ids.
    QHash<QString, QString> ids;
    for (auto& c : bodyOf(add)->children) {
        // The other document's final section properties are left out; its last blocks fall under
        // those of the new section here.
        if (c->kind != XmlNode::Kind::Element || c->is(QStringLiteral("w:sectPr")))
            continue;
        std::unique_ptr<XmlNode> copy = c->clone();
        WalkElements(*copy, [&](XmlNode& n) {
            for (auto& attribute : n.attributes) {
                if (attribute.first != QLatin1String("r:embed") && attribute.first != QLatin1String("r:id")
                    && attribute.first != QLatin1String("r:link"))
                    continue;
                // Relationship ids hold within one document only: rId5 there may name something
                // else here. The map remembers the new id for each old one, so a picture used
                // twice is copied once.
                if (!ids.contains(attribute.second)) {
                    const QString target = ooxml::relationshipTarget(other, kMain, attribute.second);
                    QString id;
                    if (!target.isEmpty() && other.has(target)) {
                        // "word/media/image1.png" gives "png"; a name without a dot is stored as
                        // "bin".
                        const qsizetype dot = target.lastIndexOf(QLatin1Char('.'));
                        const QString ext = dot < 0 ? QStringLiteral("bin") : target.mid(dot + 1);
                        const QString part = package.freePartName(QStringLiteral("word/media"), QStringLiteral("appended"), ext);
                        package.setPart(part, other.part(target));
                        ooxml::ensureDefaultContentType(package, ext, ext.compare(QLatin1String("png"), Qt::CaseInsensitive) == 0
                                                                           ? QStringLiteral("image/png")
                                                                           : QStringLiteral("image/jpeg"));
                        id = ooxml::addRelationship(package, kMain, QLatin1String(ooxml::RelImage), part);
                    }
                    ids.insert(attribute.second, id);
                }
                attribute.second = ids.value(attribute.second);
            }
        });
        body->insert(at++, std::move(copy));
    }
    ooxml::writePart(package, kMain, doc);
}

OoxmlPackage NewDocumentPackage()
{
    // The four other parts are what the main document needs around it: content types, the package
    // relationship leading to it, its own relationships and the settings. The settings part is
    // there though empty, because document variables are stored in it. Page and margins are in
    // twips, 11906 by 16838 being A4 and 1440 one inch.
    OoxmlPackage package;
    package.setPart(QStringLiteral("[Content_Types].xml"),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                    "<Override PartName=\"/word/document.xml\" "
                    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                    "<Override PartName=\"/word/settings.xml\" "
                    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>"
                    "</Types>");
    package.setPart(QStringLiteral("_rels/.rels"),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                    "officeDocument\" Target=\"word/document.xml\"/></Relationships>");
    package.setPart(QStringLiteral("word/_rels/document.xml.rels"),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                    "settings\" Target=\"settings.xml\"/></Relationships>");
    package.setPart(QStringLiteral("word/settings.xml"),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                    "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>");
    package.setPart(kMain, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                          "<w:document xmlns:w=\"%1\" xmlns:r=\"%2\"><w:body><w:p/>"
                                          "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
                                          "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" "
                                          "w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>")
                               .arg(kWNs, kRNs)
                               .toUtf8());
    return package;
}

QVariant GetCustomProperty(const OoxmlPackage& package, const QString& name)
{
    // The optional tells a missing property from one whose value is empty; only the missing one is
    // an error.
    const std::optional<QVariant> value = ooxml::customProperty(package, name);
    if (!value)
        throw EWordContainer(customError("getting", name).toStdString());
    return *value;
}

void SetCustomProperty(OoxmlPackage& package, const QString& name, const QVariant& value)
{
    // ooxml::setCustomProperty serves for creating as well, so this check is what keeps Set from
    // adding a property. The value is passed on without the conversion that AddCustomProperty
    // makes.
    if (!ooxml::customProperty(package, name))
        throw EWordContainer(customError("setting", name).toStdString());
    ooxml::setCustomProperty(package, name, value);
}

void AddCustomProperty(OoxmlPackage& package, const QString& name, const QVariant& value, int propertyType)
{
    // Names that are blank, names already taken and types outside 1 to 5 are refused with one
    // message, before anything is changed. Trimming is for the test only; the name is stored as
    // given.
    if (name.trimmed().isEmpty() || ooxml::customProperty(package, name) || propertyType < 1 || propertyType > 5)
        throw EWordContainer(customError("creating", name).toStdString());
    QVariant typed = value;
    // Cleared by the conversions that can fail, so the property is written only once the value
    // fits its type: "12" as type 1 is stored as the number 12, "abc" throws.
    bool ok = true;
    switch (propertyType) {
    case 1:
        typed = QVariant(qint64(value.toLongLong(&ok)));
        break;
    case 2:
        // QVariant reports no failure here: an empty text, "0" and "false" become false, other
        // texts true.
        typed = QVariant(value.toBool());
        break;
    case 3:
        typed = QVariant(value.toDateTime());
        // toDateTime has no success flag, so an unreadable date shows itself as an invalid result.
        ok = typed.toDateTime().isValid();
        break;
    case 4:
        typed = QVariant(value.toString());
        break;
    case 5:
        typed = QVariant(value.toDouble(&ok));
        break;
    }
    if (!ok)
        throw EWordContainer(customError("creating", name).toStdString());
    ooxml::setCustomProperty(package, name, typed);
}

void DeleteCustomProperty(OoxmlPackage& package, const QString& name)
{
    // Removing a property that is not there is an error for the caller, not a silent success.
    if (!ooxml::customProperty(package, name))
        throw EWordContainer(customError("deleting", name).toStdString());
    ooxml::removeCustomProperty(package, name);
}

} // namespace hlm::letters
