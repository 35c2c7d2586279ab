#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace hlm {

// Whether property templates are made in the built-in editor: when the
// agency's setting says Word is not used for them, or when the office suite
// is missing.
bool UseBuiltInTemplateEditor();

// The Word template step of the letters side: given the window, the property,
// the template's GUID and name, it produces the property's document and stores
// it among the property's documents; false when nothing was stored. Without
// one, or when it leaves the template alone (nothing), the particulars
// document is made from the property's own text.
using ParticularsTemplateHandler =
    std::function<std::optional<bool>(QWidget* owner, const QString& houseGUID, const QString& templateGUID, const QString& name)>;
// Installs the handler (empty: the built-in document again); returns the one it replaces.
ParticularsTemplateHandler SetParticularsTemplateHandler(ParticularsTemplateHandler handler);
const ParticularsTemplateHandler& CurrentParticularsTemplateHandler();

// The letters side's conversion of a property's stored document into its PDF
// (under the same name): true when the PDF took its place, false when nothing
// was stored, nothing when the document is left to the office suite.
using StoredDocConverter =
    std::function<std::optional<bool>(const QByteArray& document, const QString& houseGUID, const QString& storedName)>;
StoredDocConverter SetStoredDocConverter(StoredDocConverter converter);
const StoredDocConverter& CurrentStoredDocConverter();

} // namespace hlm
