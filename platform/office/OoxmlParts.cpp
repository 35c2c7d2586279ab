/*
 * Reads and edits the XML parts that tie a package together: relationships, content types and
 * custom properties. Each operation parses the part afresh with readPart, changes that private
 * tree and stores it with writePart, so an edit reaches the package only through the last step,
 * and two trees of the same part must not be open for writing at once. Setting a property first
 * removes the old one, then creates and registers the properties part if it cannot be read, and
 * finally appends the new value. Elements are matched by their names or attributes as written,
 * because the trees do not resolve namespaces.
 */
#include "platform/office/OoxmlParts.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace hlm::ooxml {

namespace {

const QString kCustomPart = QStringLiteral("docProps/custom.xml");
const QString kContentTypes = QStringLiteral("[Content_Types].xml");
const QString kCustomNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/custom-properties");
const QString kVtNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes");
const QString kRelsNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
// Written as the fmtid of each property that setCustomProperty adds.
const QString kPropertyFormat = QStringLiteral("{D5CDD505-2E9C-101B-9397-08002B2CF9AE}");

// The element's name without its prefix.
QString localName(const QString& name)
{
    // Prefixes are a free choice of the program that wrote the file, so "vt:i4" and "x:i4" must
    // both come out as "i4".
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

XmlTree newTree(const QString& rootName, QList<QPair<QString, QString>> attributes)
{
    // Parsing a small fixed text yields a tree already marked as declared and standalone. Its
    // placeholder element is then swapped for the wanted root element.
    std::optional<XmlTree> t = XmlTree::parse("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><x/>");
    t->root().takeChild(0);
    t->root().append(XmlNode::element(rootName, std::move(attributes)));
    return std::move(*t);
}

} // namespace

std::optional<XmlTree> readPart(const OoxmlPackage& package, const QString& name, QString* error)
{
    if (!package.has(name)) {
        if (error)
            *error = QStringLiteral("The document has no part \"%1\".").arg(name);
        return std::nullopt;
    }
    return XmlTree::parse(package.part(name), error);
}

void writePart(OoxmlPackage& package, const QString& name, const XmlTree& tree)
{
    package.setPart(name, tree.toBytes());
}

QString relationshipsPartOf(const QString& partName)
{
    // QFileInfo is used only to split the name; the disk is not involved. A part at the top level
    // has the path ".", which must not end up in the name: "a.xml" gives "_rels/a.xml.rels".
    const QFileInfo fi(partName);
    const QString folder = fi.path() == QLatin1String(".") ? QString() : fi.path() + QLatin1Char('/');
    return folder + QStringLiteral("_rels/") + fi.fileName() + QStringLiteral(".rels");
}

QString relationshipTarget(const OoxmlPackage& package, const QString& partName, const QString& id)
{
    std::optional<XmlTree> rels = readPart(package, relationshipsPartOf(partName));
    if (!rels)
        return {};
    XmlNode* top = TopElement(*rels);
    if (!top)
        return {};
    for (auto& r : top->children) {
        if (r->kind != XmlNode::Kind::Element || r->attribute(QStringLiteral("Id")) != id)
            continue;
        // An external target is an address outside the package, not a part name, so it counts as
        // no target.
        if (r->attribute(QStringLiteral("TargetMode")) == QLatin1String("External"))
            return {};
        const QString target = r->attribute(QStringLiteral("Target"));
        const QString base = QFileInfo(partName).path();
        // A leading slash means the package root; otherwise the target is relative to the source
        // part's folder. For word/document.xml, "media/image1.png" becomes "word/media/image1.png"
        // and "../a.xml" becomes "a.xml", while "../../a.xml" leaves "../a.xml", which the name
        // check turns into an empty result. Whether the package has such a part is not tested.
        const QString resolved = target.startsWith(QLatin1Char('/'))
                                     ? target.mid(1)
                                     : QDir::cleanPath((base == QLatin1String(".") ? QString() : base + QLatin1Char('/')) + target);
        return OoxmlPackage::isSafeEntryName(resolved) ? resolved : QString();
    }
    return {};
}

QString addRelationship(OoxmlPackage& package, const QString& partName, const QString& type, const QString& targetPart)
{
    const QString relsName = relationshipsPartOf(partName);
    std::optional<XmlTree> rels = readPart(package, relsName);
    // A part without relationships so far gets a new relationships part, stored at the end by
    // writePart.
    if (!rels)
        rels = newTree(QStringLiteral("Relationships"), {{QStringLiteral("xmlns"), kRelsNs}});
    XmlNode* top = TopElement(*rels);
    QStringList ids;
    for (auto& r : top->children)
        if (r->kind == XmlNode::Kind::Element)
            ids << r->attribute(QStringLiteral("Id"));
    QString id;
    // Ids must be unique within one relationships part, so the first free number is taken: with
    // rIdHlm1 and rIdHlm2 in use the new id is rIdHlm3.
    for (int n = 1;; ++n) {
        id = QStringLiteral("rIdHlm%1").arg(n);
        if (!ids.contains(id))
            break;
    }
    // The target relative to the source part's folder.
    const QString base = QFileInfo(partName).path();
    QString target = targetPart;
    // From word/document.xml, "word/media/image1.png" is written as "media/image1.png". A target
    // outside that folder, such as "docProps/a.xml", gets a leading slash, which
    // relationshipTarget reads as the package root.
    if (base != QLatin1String(".") && target.startsWith(base + QLatin1Char('/')))
        target = target.mid(base.size() + 1);
    else if (base != QLatin1String("."))
        target = QLatin1Char('/') + target;
    top->append(XmlNode::element(QStringLiteral("Relationship"),
                                 {{QStringLiteral("Id"), id}, {QStringLiteral("Type"), type}, {QStringLiteral("Target"), target}}));
    writePart(package, relsName, *rels);
    return id;
}

void ensureDefaultContentType(OoxmlPackage& package, const QString& extension, const QString& contentType)
{
    std::optional<XmlTree> types = readPart(package, kContentTypes);
    if (!types)
        return;
    XmlNode* top = TopElement(*types);
    // Extensions are compared without regard to case, so "PNG" counts as "png". An existing entry
    // is kept even when it names another content type.
    for (auto& d : top->children)
        if (d->kind == XmlNode::Kind::Element && localName(d->name) == QLatin1String("Default")
            && d->attribute(QStringLiteral("Extension")).compare(extension, Qt::CaseInsensitive) == 0)
            return;
    // Put in front, so that the Default entry comes before the Override entries.
    top->insert(0, XmlNode::element(QStringLiteral("Default"),
                                    {{QStringLiteral("Extension"), extension}, {QStringLiteral("ContentType"), contentType}}));
    writePart(package, kContentTypes, *types);
}

std::optional<QVariant> customProperty(const OoxmlPackage& package, const QString& name)
{
    std::optional<XmlTree> custom = readPart(package, kCustomPart);
    if (!custom)
        return std::nullopt;
    XmlNode* top = TopElement(*custom);
    if (!top)
        return std::nullopt;
    for (auto& p : top->children) {
        if (p->kind != XmlNode::Kind::Element || p->attribute(QStringLiteral("name")) != name)
            continue;
        // Only the first child element counts as the value; text and comments around it are
        // skipped.
        for (auto& v : p->children) {
            if (v->kind != XmlNode::Kind::Element)
                continue;
            const QString type = localName(v->name);
            const QString text = v->textContent().trimmed();
            bool ok = false;
            // Integers come back as qlonglong whatever their stored width. A number that does not
            // parse, here or below, falls through to the end and is returned as plain text.
            if (type == QLatin1String("i4") || type == QLatin1String("i8") || type == QLatin1String("int")) {
                const qlonglong n = text.toLongLong(&ok);
                if (ok)
                    return QVariant(n);
            } else if (type == QLatin1String("r8") || type == QLatin1String("r4") || type == QLatin1String("decimal")) {
                const double d = text.toDouble(&ok);
                if (ok)
                    return QVariant(d);
            } else if (type == QLatin1String("bool")) {
                // Other texts than these two, the empty one included, read as false.
                return QVariant(text == QLatin1String("true") || text == QLatin1String("1"));
            } else if (type == QLatin1String("filetime")) {
                // The counterpart of setCustomProperty, which stores the time in UTC; callers get
                // local time.
                const QDateTime when = QDateTime::fromString(text, Qt::ISODate);
                if (when.isValid())
                    return QVariant(when.toLocalTime());
            }
            return QVariant(text);
        }
        // The property exists but holds no value element. The empty string keeps this apart from a
        // missing property, which gives nothing at all.
        return QVariant(QString());
    }
    return std::nullopt;
}

void removeCustomProperty(OoxmlPackage& package, const QString& name)
{
    std::optional<XmlTree> custom = readPart(package, kCustomPart);
    if (!custom)
        return;
    XmlNode* top = TopElement(*custom);
    if (!top)
        return;
    // Goes backwards because takeChild shifts the later children down, which would make a forward
    // loop skip one. Duplicates of the name are all removed.
    for (int i = int(top->children.size()) - 1; i >= 0; --i)
        if (top->children[size_t(i)]->kind == XmlNode::Kind::Element
            && top->children[size_t(i)]->attribute(QStringLiteral("name")) == name)
            top->takeChild(i);
    writePart(package, kCustomPart, *custom);
}

void setCustomNumberProperty(OoxmlPackage& package, const QString& name, double value)
{
    // The double goes through the same choice of type as other numbers: 3.0 is stored as vt:i4 and
    // read back as the integer 3.
    setCustomProperty(package, name, QVariant(value));
}

void setCustomProperty(OoxmlPackage& package, const QString& name, const QVariant& value)
{
    // Removing first means that a property keeps a single entry; a changed one moves to the end
    // and gets a new pid.
    removeCustomProperty(package, name);
    std::optional<XmlTree> custom = readPart(package, kCustomPart);
    if (!custom) {
        custom = newTree(QStringLiteral("Properties"),
                         {{QStringLiteral("xmlns"), kCustomNs}, {QStringLiteral("xmlns:vt"), kVtNs}});
        // This call stores the content types part itself, so it must come before the read below; a
        // tree read earlier would overwrite its entry.
        ensureDefaultContentType(package, QStringLiteral("xml"), QStringLiteral("application/xml"));
        // The package names its custom properties part by relationship and content type.
        std::optional<XmlTree> types = readPart(package, kContentTypes);
        if (types) {
            XmlNode* top = TopElement(*types);
            top->append(XmlNode::element(
                QStringLiteral("Override"),
                {{QStringLiteral("PartName"), QLatin1Char('/') + kCustomPart},
                 {QStringLiteral("ContentType"), QStringLiteral("application/vnd.openxmlformats-officedocument.custom-properties+xml")}}));
            writePart(package, kContentTypes, *types);
        }
        std::optional<XmlTree> rootRels = readPart(package, QStringLiteral("_rels/.rels"));
        if (rootRels) {
            XmlNode* top = TopElement(*rootRels);
            // The target has no leading slash because relationships in _rels/.rels start from the
            // package root. The PartName above is absolute and needs one.
            top->append(XmlNode::element(QStringLiteral("Relationship"),
                                         {{QStringLiteral("Id"), QStringLiteral("rIdHlmCustom")},
                                          {QStringLiteral("Type"), QLatin1String(RelCustomProperties)},
                                          {QStringLiteral("Target"), kCustomPart}}));
            writePart(package, QStringLiteral("_rels/.rels"), *rootRels);
        }
    }
    XmlNode* top = TopElement(*custom);
    int pid = 1;
    QString vtPrefix = QStringLiteral("vt");
    // An existing file may bind the value types to another prefix. With xmlns:v bound to that
    // namespace the prefix becomes "v" (6 is the length of "xmlns:") and the value is written as
    // v:i4.
    for (const auto& a : top->attributes)
        if (a.first.startsWith(QLatin1String("xmlns:")) && a.second == kVtNs)
            vtPrefix = a.first.mid(6);
    // The new pid is one above the highest in use, and 2 when there is none yet: pids 2 and 5 give
    // 6. Gaps left by removed properties are not filled.
    for (auto& p : top->children)
        if (p->kind == XmlNode::Kind::Element)
            pid = qMax(pid, p->attribute(QStringLiteral("pid")).toInt());
    XmlNode* prop = top->append(XmlNode::element(QStringLiteral("property"),
                                                 {{QStringLiteral("fmtid"), kPropertyFormat},
                                                  {QStringLiteral("pid"), QString::number(pid + 1)},
                                                  {QStringLiteral("name"), name}}));
    QString type = QStringLiteral(":lpwstr");
    QString text = value.toString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        type = QStringLiteral(":bool");
        text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        break;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        type = QStringLiteral(":filetime");
        text = value.toDateTime().toUTC().toString(Qt::ISODate);
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
        // A whole number that fits a signed 32-bit integer is stored as i4, others as r8 with up
        // to 15 significant digits: 3.0 gives i4 "3", 2.5 gives r8 "2.5" and 3000000000 gives r8
        // "3000000000".
        const double d = value.toDouble();
        const bool whole = d == double(qint64(d)) && qAbs(d) < 2147483648.0;
        type = whole ? QStringLiteral(":i4") : QStringLiteral(":r8");
        text = whole ? QString::number(qint64(d)) : QString::number(d, 'g', 15);
        break;
    }
    default:
        break;
    }
    XmlNode* v = prop->append(XmlNode::element(vtPrefix + type));
    v->append(XmlNode::textNode(text));
    writePart(package, kCustomPart, *custom);
}

} // namespace hlm::ooxml
