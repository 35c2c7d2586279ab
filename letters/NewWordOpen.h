#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <optional>

class QWidget;

namespace hlm {
struct TNewWordRequest;
}

namespace hlm::letters {

class TNewWordForm;

// The editor for the request, captioned: the template's name (design), the
// owner's caption (generate) or the property's address (test). Null, with the
// reason shown, when the template or document cannot be read.
TNewWordForm* MakeNewWordForm(const TNewWordRequest& request, QSqlDatabase db);

// The particulars' template step when templates are made in the built-in
// editor: the template generated for the property, saved by the user as one
// of its documents. Nothing when the office suite's path makes templates.
std::optional<bool> GenerateWithBuiltInEditor(QWidget* owner, const QString& houseGUID, const QString& templateGUID,
                                              QSqlDatabase db);

// A stored document that is not yet a PDF, when templates are made in the
// built-in editor: a .docx is turned into its PDF here (under the same name);
// anything else needs the office suite, and without it the user is told and
// nothing is stored. Nothing when the office suite's path converts documents.
std::optional<bool> ConvertWithBuiltInEditor(const QByteArray& document, const QString& houseGUID,
                                             const QString& storedName, QSqlDatabase db);

} // namespace hlm::letters
