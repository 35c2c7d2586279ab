#pragma once

#include "WordTemplate.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace hlm::letters {

// How a document is laid out to count its pages: the office suite makes a PDF
// of it. Nothing when it cannot.
using PageCounter = std::function<std::optional<int>(const QByteArray& docx)>;
// The office suite's layout (LibreOffice); it gives nothing without the suite.
PageCounter OfficePageCounter();

// A stored template as a .docx: Word 97-2003 and RTF rows (WordTemp.Type other
// than 2) are converted by the office suite first. Empty with the reason when
// they cannot be.
QByteArray TemplateAsDocx(const QByteArray& stored, int type, QString* error);

// Fills the template for one record and fits it to its page count: at least
// "PagesCount" pages (the template's own count when it has none; a count below
// 1 is ignored), padded with page breaks in one step; with "IsFixed" also cut
// back to that count by halving the text kept, in at most 12 layouts.
// "PagesCount" is gone from the result.
struct TTemplateMergeResult {
    QByteArray docx;
    int pages = 0;       // as last laid out; 0 when not counted
    int layouts = 0;     // how many times the document was laid out
    QString error;
};
TTemplateMergeResult MergeTemplate(const QByteArray& docx, const TTemplateValues& values, const PageCounter& countPages);

} // namespace hlm::letters
