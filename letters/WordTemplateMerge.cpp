/*
 * Merges a record into a Word template and then brings the result to the page count the template
 * asks for. MergeTemplate fills the placeholders through WordTemplate, measures the result with
 * the caller's page counter, and either appends page-breaking paragraphs or, for templates marked
 * as fixed, drops blocks from the end of the body. The helpers each parse the main part, change
 * the tree and write it back, so no tree is shared between them. OfficePageCounter supplies a
 * counter that converts to PDF, and TemplateAsDocx turns older stored formats into the docx bytes
 * that the merge takes.
 */
#include "WordTemplateMerge.h"

#include "InstalledSoftware.h"
#include "OfficeConverter.h"
#include "OoxmlParts.h"
#include "XmlTree.h"

#include <QDir>
#include <QFile>
#include <QPdfDocument>
#include <QTemporaryDir>

namespace hlm::letters {

namespace {

const QString kPagesCount = QStringLiteral("PagesCount");
const QString kIsFixed = QStringLiteral("IsFixed");
// Twelve halvings narrow a range of up to 4096 blocks down to one, and each costs a full layout.
constexpr int MaxCutLayouts = 12;

// Looks only inside the first element under the root, skipping other nodes before it. The pointer
// belongs to the tree and is valid only as long as the tree is.
XmlNode* bodyOf(XmlTree& tree)
{
    for (auto& c : tree.root().children)
        if (c->kind == XmlNode::Kind::Element)
            return c->child(QStringLiteral("w:body"));
    return nullptr;
}

QString mainPart(const OoxmlPackage& package)
{
    return package.has(QStringLiteral("word/document.xml")) ? QStringLiteral("word/document.xml") : QString();
}

// The body's content blocks (paragraphs and tables), without the closing section properties.
int blockCount(XmlNode& body)
{
    int n = 0;
    for (auto& c : body.children)
        if (c->kind == XmlNode::Kind::Element && !c->is(QStringLiteral("w:sectPr")))
            ++n;
    return n;
}

// The package with only the first `keep` blocks of the body.
QByteArray withBlocks(const OoxmlPackage& source, int keep)
{
    // Works on a copy, so each candidate of the halving starts from the complete merged document.
    OoxmlPackage p = source;
    std::optional<XmlTree> doc = ooxml::readPart(p, mainPart(p));
    XmlNode* body = doc ? bodyOf(*doc) : nullptr;
    if (!body)
        return p.toBytes();
    int seen = 0;
    for (int i = 0; i < int(body->children.size());) {
        XmlNode* c = body->children[size_t(i)].get();
        if (c->kind == XmlNode::Kind::Element && !c->is(QStringLiteral("w:sectPr")) && ++seen > keep) {
            // The index stays put here, because the next child moves into the freed place. With
            // keep = 2, a body of paragraph, table, paragraph, sectPr loses only its third child.
            body->takeChild(i);
            continue;
        }
        ++i;
    }
    ooxml::writePart(p, mainPart(p), *doc);
    return p.toBytes();
}

void appendPageBreaks(OoxmlPackage& package, int count)
{
    std::optional<XmlTree> doc = ooxml::readPart(package, mainPart(package));
    XmlNode* body = doc ? bodyOf(*doc) : nullptr;
    if (!body || count < 1)
        return;
    int at = int(body->children.size());
    // The body's section properties have to remain its last child, so the new paragraphs go in
    // front of them.
    if (XmlNode* sect = body->child(QStringLiteral("w:sectPr")))
        at = sect->indexInParent();
    // Each empty paragraph that starts a page of its own adds one page.
    for (int i = 0; i < count; ++i) {
        auto p = XmlNode::element(QStringLiteral("w:p"));
        XmlNode* pPr = p->append(XmlNode::element(QStringLiteral("w:pPr")));
        pPr->append(XmlNode::element(QStringLiteral("w:pageBreakBefore")));
        body->insert(at++, std::move(p));
    }
    ooxml::writePart(package, mainPart(package), *doc);
}

} // namespace

PageCounter OfficePageCounter()
{
    return [](const QByteArray& docx) -> std::optional<int> {
        const QString program = LibreOfficeProgram();
        QTemporaryDir work;
        if (program.isEmpty() || !work.isValid())
            return std::nullopt;
        const QString in = QDir(work.path()).filePath(QStringLiteral("document.docx"));
        const QString pdf = QDir(work.path()).filePath(QStringLiteral("document.pdf"));
        QFile f(in);
        if (!f.open(QIODevice::WriteOnly) || f.write(docx) != docx.size())
            return std::nullopt;
        // Closing flushes the buffered bytes, so the converter, a separate program, reads the
        // whole document.
        f.close();
        QString error;
        if (!ConvertWithOffice(program, in, pdf, OfficeConversionTimeoutMs, &error))
            return std::nullopt;
        QPdfDocument document;
        if (document.load(pdf) != QPdfDocument::Error::None)
            return std::nullopt;
        return document.pageCount();
    };
}

QByteArray TemplateAsDocx(const QByteArray& stored, int type, QString* error)
{
    if (type == 2)
        return stored;
    const QString program = LibreOfficeProgram();
    if (program.isEmpty()) {
        if (error)
            *error = QStringLiteral("LibreOffice is not installed, so this template cannot be opened.");
        return {};
    }
    QTemporaryDir work;
    // The extension follows the content, not `type`: RTF is recognised by its opening characters,
    // even after leading white space, and anything else is passed on as a .doc.
    const QString in = QDir(work.path()).filePath(stored.trimmed().startsWith("{\\rtf") ? QStringLiteral("template.rtf")
                                                                                          : QStringLiteral("template.doc"));
    const QString out = QDir(work.path()).filePath(QStringLiteral("template.docx"));
    QFile f(in);
    if (!work.isValid() || !f.open(QIODevice::WriteOnly) || f.write(stored) != stored.size()) {
        if (error)
            *error = QStringLiteral("The template could not be written for conversion.");
        return {};
    }
    f.close();
    if (!ConvertWithOfficeTo(program, in, out, QStringLiteral("docx"), OfficeConversionTimeoutMs, error))
        return {};
    QFile converted(out);
    return converted.open(QIODevice::ReadOnly) ? converted.readAll() : QByteArray();
}

TTemplateMergeResult MergeTemplate(const QByteArray& docx, const TTemplateValues& values, const PageCounter& countPages)
{
    TTemplateMergeResult result;
    std::optional<WordTemplate> t = WordTemplate::fromBytes(docx, &result.error);
    if (!t)
        return result;
    // Counts every attempt, including one that fails or finds no counter set.
    auto layout = [&](const QByteArray& bytes) {
        ++result.layouts;
        return countPages ? countPages(bytes) : std::nullopt;
    };
    const bool fixed = ooxml::customProperty(t->package(), kIsFixed).has_value();
    std::optional<int> wanted;
    if (const std::optional<QVariant> stored = ooxml::customProperty(t->package(), kPagesCount)) {
        bool ok = false;
        // A fractional value is cut down, so 2.9 asks for 2 pages. A value that is not a number
        // leaves `wanted` empty, and the merged document is then returned without any fitting.
        const double n = stored->toDouble(&ok);
        if (ok)
            wanted = int(n);
    } else {
        // Without a stored count the template's own length is the target, measured on the original
        // bytes, before the merge can change it.
        wanted = layout(docx);
    }
    t->merge(values);
    ooxml::removeCustomProperty(t->package(), kPagesCount);
    result.docx = t->toBytes(&result.error);
    if (result.docx.isEmpty() || !wanted || *wanted < 1)
        return result;

    std::optional<int> pages = layout(result.docx);
    if (!pages)
        return result;
    result.pages = *pages;
    if (*pages < *wanted) {
        // All the missing pages at once; a layout that still falls short gets the rest.
        for (int round = 0; round < 3 && result.pages < *wanted; ++round) {
            appendPageBreaks(t->package(), *wanted - result.pages);
            result.docx = t->toBytes(&result.error);
            const std::optional<int> now = layout(result.docx);
            if (!now || *now <= result.pages)
                break;
            result.pages = *now;
        }
    } else if (fixed && *pages > *wanted) {
        // Keep as many blocks as still fit: the first that fit, found by halving.
        std::optional<XmlTree> doc = ooxml::readPart(t->package(), mainPart(t->package()));
        XmlNode* body = doc ? bodyOf(*doc) : nullptr;
        int fits = 0, tooMany = body ? blockCount(*body) : 0;
        QByteArray best = withBlocks(t->package(), 0);
        int bestPages = 0;
        // `fits` rises and `tooMany` falls until they are neighbours. With 10 blocks of which 6
        // fit, the tries are 5 (fits), 7 (too many) and 6 (fits), and 6 is kept.
        for (int i = 0; i < MaxCutLayouts && tooMany - fits > 1; ++i) {
            const int mid = (fits + tooMany) / 2;
            const QByteArray candidate = withBlocks(t->package(), mid);
            const std::optional<int> n = layout(candidate);
            if (n && *n <= *wanted) {
                fits = mid;
                best = candidate;
                bestPages = *n;
            } else {
                // A layout that fails counts as too long, so the search goes on with fewer blocks.
                tooMany = mid;
            }
        }
        result.docx = best;
        result.pages = bestPages;
    }
    return result;
}

} // namespace hlm::letters
