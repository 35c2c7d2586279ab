#pragma once

#include "platform/office/OoxmlPackage.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <stdexcept>

namespace hlm::letters {

// What the document container does to a .docx, as plain operations on its
// package, so that they are tested without a window. Word's own numbering is
// kept: sections count from 1, and header and footer kinds are 1 (primary)
// and 2 (first page).

// An operation the document cannot take: a section that is not there, a
// custom property missing or already there. The message is what the user sees.
class EWordContainer : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Replaces OldString by NewString, matching regardless of case, in the main
// text and in every header and footer of every section; a match may run over
// several runs of one paragraph (it takes the look of the run it starts in).
// Returns the number of replacements.
int ReplaceAllDocument(OoxmlPackage& package, const QString& oldString, const QString& newString);

// The points a margin of so many inches is set to: 72.27 points an inch, as
// the margins were always sent.
inline constexpr double PointsPerInch = 72.27;
// Sets the section's margins, given in inches; a value of exactly 0 leaves its
// setting alone. Top also sets the header distance and Bottom the footer
// distance, unless HdrDist or FtrDist is given. Section 0 is no section.
void SetMargins(OoxmlPackage& package, int sectionNumber, double left, double top, double right, double bottom,
                double hdrDist, double ftrDist);

// The number of sections.
int SectionCount(const OoxmlPackage& package);
// 0 stands for the last section; any other number for itself.
int ResolveSectionNumber(const OoxmlPackage& package, int sectionNumber);
// Whether the section has a first page header and footer of its own.
void FirstPageHeaderFooter(OoxmlPackage& package, int sectionNumber, bool different);
// Sections from the second on share the first page's header and footer with the others.
void SetSectionHeaderFooter(OoxmlPackage& package);
// Page numbers of the section start again at 1.
void RestartSectionNumbering(OoxmlPackage& package, int sectionNumber);
// The last section's headers and footers follow the previous section's
// (true) or are its own, starting as copies of those it showed (false).
void LinkHFtoPrevious(OoxmlPackage& package, bool sameAs);
// A new section, starting on a new page, at the end of the document.
void AddNewSection(OoxmlPackage& package);
// The other document's text, tables and pictures at the end, in a new section
// whose headers and footers are its own.
void AppendDocument(OoxmlPackage& package, const OoxmlPackage& other);
// An empty document of one A4 page.
OoxmlPackage NewDocumentPackage();

// Custom document properties, failing with the texts the user knows.
QVariant GetCustomProperty(const OoxmlPackage& package, const QString& name);
void SetCustomProperty(OoxmlPackage& package, const QString& name, const QVariant& value);
// propertyType: 1 number, 2 yes/no, 3 date, 4 text, 5 decimal.
void AddCustomProperty(OoxmlPackage& package, const QString& name, const QVariant& value, int propertyType);
void DeleteCustomProperty(OoxmlPackage& package, const QString& name);

} // namespace hlm::letters
