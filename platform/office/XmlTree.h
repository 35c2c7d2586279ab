#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace hlm {

// One node of an XML part, kept as written: element names with their
// prefixes, every attribute in order (namespace declarations included, so a
// prefix named only inside an attribute's value survives), text, comments
// and processing instructions.
struct XmlNode {
    enum class Kind { Element, Text, CData, Comment, Instruction };
    Kind kind = Kind::Element;
    QString name;  // element: prefix:local; instruction: target
    QList<QPair<QString, QString>> attributes;
    QString text;  // text, comment or instruction data
    std::vector<std::unique_ptr<XmlNode>> children;
    XmlNode* parent = nullptr;

    static std::unique_ptr<XmlNode> element(const QString& name, QList<QPair<QString, QString>> attributes = {});
    static std::unique_ptr<XmlNode> textNode(const QString& text);

    bool is(const QString& elementName) const { return kind == Kind::Element && name == elementName; }
    QString attribute(const QString& attributeName) const;
    bool hasAttribute(const QString& attributeName) const;
    void setAttribute(const QString& attributeName, const QString& value);
    // The first child element of that name; null when there is none.
    XmlNode* child(const QString& elementName) const;
    // Every descendant element of that name, in document order.
    QList<XmlNode*> descendants(const QString& elementName);
    // The text of every text node below, in order.
    QString textContent() const;

    int indexInParent() const;
    XmlNode* append(std::unique_ptr<XmlNode> node);
    XmlNode* insert(int index, std::unique_ptr<XmlNode> node);
    std::unique_ptr<XmlNode> takeChild(int index);
    // A deep copy, without a parent.
    std::unique_ptr<XmlNode> clone() const;
};

// A whole XML part: parsed, changed in place and written back.
class XmlTree {
public:
    // Nothing (with the reason in *error) for text that is not well-formed XML
    // or that declares a document type (entities are not expanded).
    static std::optional<XmlTree> parse(const QByteArray& bytes, QString* error = nullptr);
    QByteArray toBytes() const;

    XmlNode& root() { return *m_root; }
    const XmlNode& root() const { return *m_root; }

private:
    std::unique_ptr<XmlNode> m_root; // the document node: its children are the top level
    bool m_standalone = false;
    bool m_declared = false;
};

// The document's root element (the first element at the top level); null when there is none.
XmlNode* TopElement(XmlTree& tree);
// Every element below the node, in document order.
void WalkElements(XmlNode& node, const std::function<void(XmlNode&)>& visit);

} // namespace hlm
