#pragma once

#include <QString>

namespace hlm {

// Converts a document (RTF, Word, OpenDocument, spreadsheet...) to PDF with
// the office suite's program run headless. The program runs from an argument
// list (never a shell) on a copy of the document under a generated name, with
// a user profile of its own so that conversions at once never collide, and is
// stopped when it takes longer than timeoutMs. The work folder goes with it.
// True when pdfFile was written; otherwise false with the reason in *error.
bool ConvertWithOffice(const QString& program, const QString& inputFile, const QString& pdfFile, int timeoutMs,
                       QString* error);

// The same to another format the suite writes: format is a plain word of
// code ("html", "rtf", "docx"), never outside input.
bool ConvertWithOfficeTo(const QString& program, const QString& inputFile, const QString& outputFile,
                         const QString& format, int timeoutMs, QString* error);
inline constexpr int OfficeConversionTimeoutMs = 120000;

} // namespace hlm
