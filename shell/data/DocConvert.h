#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

namespace hlm {

// What the program says when documents cannot be converted for want of the office suite.
QString OfficeMissingText();

// Converts a document the office suite reads (RTF, Word, spreadsheet) to a
// PDF file, through LibreOffice run headless. False with the reason in *error
// when LibreOffice is missing or the conversion fails or runs out of time.
bool ConvertDocumentToPDF(const QString& inputFile, const QString& pdfFile, QString* error);

// Converts such a document to an HTML file the same way.
bool ConvertDocumentToHTML(const QString& inputFile, const QString& htmlFile, QString* error);

// Converts the RTF file to a PDF file; failures (LibreOffice missing
// included) reach the caller as std::runtime_error with their reason.
void ConvertRTFFileToPDF(const QString& rtfFile, const QString& pdfFile);

// Converts a stored Word document of the property (the letters side's
// converter first, when one is installed and takes it) (StoredDocs, by house and
// stored name) to PDF and stores the PDF in its place (IsPDF on), showing the
// wait window meanwhile. Without the office suite it returns false at once
// and shows nothing; a failed conversion is shown and gives false.
bool ConvertStoredDocToPDF(const QByteArray& document, const QString& houseGUID, const QString& storedName);

// The office format a word-processor document is written back in, by its
// name's extension: "doc", "docx" or "rtf"; empty for any other name.
QString WordDocumentFormat(const QString& fileName);

// Shows the document (of the kind fileName's extension names) in the
// document viewer (TWordForm) to read and change. The office suite reads it
// and writes the changed document back in the same format: true with the
// new bytes in *saved when the user saved. Without the suite the document
// shows read-only as far as its text can be read, saying why. A save that
// cannot be written back is told to the user and gives false.
bool EditWordDocument(QWidget* owner, const QByteArray& data, const QString& fileName, QByteArray* saved);

} // namespace hlm
