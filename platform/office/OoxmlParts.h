#pragma once

#include "platform/office/OoxmlPackage.h"
#include "platform/office/XmlTree.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace hlm::ooxml {

inline constexpr char RelImage[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
inline constexpr char RelCustomProperties[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties";

// The relationships part that goes with a part: word/document.xml has
// word/_rels/document.xml.rels.
QString relationshipsPartOf(const QString& partName);
// The target of a relationship of the part, as a part name; empty when there is none.
QString relationshipTarget(const OoxmlPackage& package, const QString& partName, const QString& id);
// Adds a relationship of the part to the target part and returns its new id.
QString addRelationship(OoxmlPackage& package, const QString& partName, const QString& type, const QString& targetPart);

// Makes sure the content types name the extension (a Default entry).
void ensureDefaultContentType(OoxmlPackage& package, const QString& extension, const QString& contentType);

// The document's custom properties (docProps/custom.xml): numbers typed
// vt:i4, vt:i8 or vt:r8, text vt:lpwstr, vt:bool, dates vt:filetime.
std::optional<QVariant> customProperty(const OoxmlPackage& package, const QString& name);
void setCustomNumberProperty(OoxmlPackage& package, const QString& name, double value);
// Any value: a number as above, a bool vt:bool, a date vt:filetime, else text.
void setCustomProperty(OoxmlPackage& package, const QString& name, const QVariant& value);
void removeCustomProperty(OoxmlPackage& package, const QString& name);

// Reads a part as a tree; nothing when it is missing or not well-formed.
std::optional<XmlTree> readPart(const OoxmlPackage& package, const QString& name, QString* error = nullptr);
void writePart(OoxmlPackage& package, const QString& name, const XmlTree& tree);

} // namespace hlm::ooxml
