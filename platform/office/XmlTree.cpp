/*
 * Holds an XML part as a tree of nodes that can be searched, edited and written out again. parse
 * feeds the reader's tokens into nodes under an unnamed root, which also carries the comments and
 * instructions outside the top element; toBytes walks the same tree through a stream writer. A
 * parent owns its children, while the parent pointer only refers back, and insert and takeChild
 * keep the two in step. Names stay as written, prefix included, so searches must give the prefix
 * too.
 */
#include "platform/office/XmlTree.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <functional>

namespace hlm {

std::unique_ptr<XmlNode> XmlNode::element(const QString& name, QList<QPair<QString, QString>> attributes)
{
    auto node = std::make_unique<XmlNode>();
    node->kind = Kind::Element;
    node->name = name;
    node->attributes = std::move(attributes);
    return node;
}

std::unique_ptr<XmlNode> XmlNode::textNode(const QString& text)
{
    auto node = std::make_unique<XmlNode>();
    node->kind = Kind::Text;
    node->text = text;
    return node;
}

QString XmlNode::attribute(const QString& attributeName) const
{
    for (const auto& a : attributes)
        if (a.first == attributeName)
            return a.second;
    // A missing attribute and an empty one look the same here; hasAttribute tells them apart.
    return {};
}

bool XmlNode::hasAttribute(const QString& attributeName) const
{
    for (const auto& a : attributes)
        if (a.first == attributeName)
            return true;
    return false;
}

void XmlNode::setAttribute(const QString& attributeName, const QString& value)
{
    // An existing attribute is changed in place, so the order of the attributes stays as it was in
    // the file.
    for (auto& a : attributes)
        if (a.first == attributeName) {
            a.second = value;
            return;
        }
    attributes.append({attributeName, value});
}

XmlNode* XmlNode::child(const QString& elementName) const
{
    // Looks at direct children only and returns the first match; descendants goes deeper.
    for (const auto& c : children)
        if (c->is(elementName))
            return c.get();
    return nullptr;
}

QList<XmlNode*> XmlNode::descendants(const QString& elementName)
{
    QList<XmlNode*> found;
    // Lists a node before the nodes inside it, so the result is in document order, and searches
    // inside matches as well. The starting node is left out. The pointers do not own anything:
    // removing a listed node and dropping it leaves its pointer dangling.
    std::function<void(XmlNode&)> walk = [&](XmlNode& n) {
        for (auto& c : n.children) {
            if (c->is(elementName))
                found.append(c.get());
            walk(*c);
        }
    };
    walk(*this);
    return found;
}

QString XmlNode::textContent() const
{
    if (kind == Kind::Text || kind == Kind::CData)
        return text;
    // Pieces are joined without a separator, so <a>x<b>y</b>z</a> gives "xyz". Comments and
    // instructions add nothing, as their own text is not taken.
    QString out;
    for (const auto& c : children)
        out += c->textContent();
    return out;
}

int XmlNode::indexInParent() const
{
    if (!parent)
        return -1;
    // Searches the siblings one by one, since nodes do not store their position; an index obtained
    // earlier goes stale when siblings are added or removed.
    for (size_t i = 0; i < parent->children.size(); ++i)
        if (parent->children[i].get() == this)
            return int(i);
    return -1;
}

XmlNode* XmlNode::append(std::unique_ptr<XmlNode> node)
{
    return insert(int(children.size()), std::move(node));
}

XmlNode* XmlNode::insert(int index, std::unique_ptr<XmlNode> node)
{
    node->parent = this;
    // Taken before the move empties the smart pointer. It stays valid when siblings shift, because
    // only the pointers to the nodes move.
    XmlNode* raw = node.get();
    // The index is clamped: with three children, -1 inserts at the front and 99 at the end.
    children.insert(children.begin() + qBound(0, index, int(children.size())), std::move(node));
    return raw;
}

std::unique_ptr<XmlNode> XmlNode::takeChild(int index)
{
    // The index must be that of an existing child; unlike in insert, it is not clamped. The node
    // now belongs to the caller and is destroyed with its whole subtree if the result is dropped.
    std::unique_ptr<XmlNode> node = std::move(children[size_t(index)]);
    children.erase(children.begin() + index);
    node->parent = nullptr;
    return node;
}

std::unique_ptr<XmlNode> XmlNode::clone() const
{
    auto copy = std::make_unique<XmlNode>();
    copy->kind = kind;
    copy->name = name;
    copy->attributes = attributes;
    copy->text = text;
    for (const auto& c : children)
        copy->append(c->clone());
    return copy;
}

std::optional<XmlTree> XmlTree::parse(const QByteArray& bytes, QString* error)
{
    QXmlStreamReader reader(bytes);
    // Names and namespace declarations are kept as written, not resolved.
    reader.setNamespaceProcessing(false);
    XmlTree tree;
    tree.m_root = std::make_unique<XmlNode>();
    // Marks the open element. A start tag moves it down to the new node and an end tag back up to
    // the parent, so no separate stack is needed.
    XmlNode* current = tree.m_root.get();
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            tree.m_declared = true;
            tree.m_standalone = reader.isStandaloneDocument();
            break;
        case QXmlStreamReader::DTD:
            // Stopping here keeps entities defined in such a declaration out of the tree.
            if (error)
                *error = QStringLiteral("A document type declaration is not allowed in a document part.");
            return std::nullopt;
        case QXmlStreamReader::StartElement: {
            auto node = XmlNode::element(reader.qualifiedName().toString());
            for (const QXmlStreamAttribute& a : reader.attributes())
                node->attributes.append({a.qualifiedName().toString(), a.value().toString()});
            current = current->append(std::move(node));
            break;
        }
        case QXmlStreamReader::EndElement:
            current = current->parent;
            break;
        case QXmlStreamReader::Characters: {
            auto node = XmlNode::textNode(reader.text().toString());
            // CDATA is tested first, so it is kept whatever it holds. White space inside elements
            // is kept as well, since it can be real text, such as a single space between two
            // words.
            if (reader.isCDATA())
                node->kind = XmlNode::Kind::CData;
            else if (reader.isWhitespace() && current == tree.m_root.get())
                break; // layout between top-level nodes
            current->append(std::move(node));
            break;
        }
        case QXmlStreamReader::Comment: {
            auto node = std::make_unique<XmlNode>();
            node->kind = XmlNode::Kind::Comment;
            node->text = reader.text().toString();
            current->append(std::move(node));
            break;
        }
        case QXmlStreamReader::ProcessingInstruction: {
            auto node = std::make_unique<XmlNode>();
            node->kind = XmlNode::Kind::Instruction;
            node->name = reader.processingInstructionTarget().toString();
            node->text = reader.processingInstructionData().toString();
            current->append(std::move(node));
            break;
        }
        default:
            break;
        }
    }
    // The loop also ends at the first error, so this test must come before the tree is handed out;
    // a half-built tree is discarded.
    if (reader.hasError()) {
        if (error)
            *error = QStringLiteral("The part is not well-formed XML: %1").arg(reader.errorString());
        return std::nullopt;
    }
    return tree;
}

QByteArray XmlTree::toBytes() const
{
    QByteArray out;
    QXmlStreamWriter writer(&out);
    // Added line breaks and indents would become text nodes when the part is read again.
    writer.setAutoFormatting(false);
    if (m_declared)
        out += m_standalone ? "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                            : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    std::function<void(const XmlNode&)> write = [&](const XmlNode& n) {
        switch (n.kind) {
        case XmlNode::Kind::Element:
            writer.writeStartElement(n.name);
            // Namespace declarations are ordinary attributes in this tree and are written in their
            // old places among the others.
            for (const auto& a : n.attributes)
                writer.writeAttribute(a.first, a.second);
            for (const auto& c : n.children)
                write(*c);
            writer.writeEndElement();
            break;
        case XmlNode::Kind::Text:
            writer.writeCharacters(n.text);
            break;
        case XmlNode::Kind::CData:
            writer.writeCDATA(n.text);
            break;
        case XmlNode::Kind::Comment:
            writer.writeComment(n.text);
            break;
        case XmlNode::Kind::Instruction:
            writer.writeProcessingInstruction(n.name, n.text);
            break;
        }
    };
    for (const auto& c : m_root->children)
        write(*c);
    return out;
}

XmlNode* TopElement(XmlTree& tree)
{
    // The root can hold comments and instructions before the top element, so its first child is
    // not necessarily the one wanted. Null when there is no element.
    for (auto& c : tree.root().children)
        if (c->kind == XmlNode::Kind::Element)
            return c.get();
    return nullptr;
}

void WalkElements(XmlNode& node, const std::function<void(XmlNode&)>& visit)
{
    for (auto& c : node.children) {
        if (c->kind != XmlNode::Kind::Element)
            continue;
        // The node is visited before its children are listed, so the visitor may change what is
        // inside it. It must not add or remove siblings of the node, as this loop is still running
        // over them. The starting node itself is not visited.
        visit(*c);
        WalkElements(*c, visit);
    }
}

} // namespace hlm
