#pragma once

#include "platform/text/LetterDocument.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace hlm::letters {

// The letters' "Exclude" choices (LetterMode), in bit order.
struct TLetterModeItem {
    QString caption;
    QString shortText;
};
const QList<TLetterModeItem>& LetterModeItems();
// The short texts of the chosen items joined by ","; empty when none is chosen.
QString LetterModeText(int letterMode);
// A new letter leaves its images out of the stored letter.
inline constexpr int NewLetterMode = 16;

// The e-mail header ("H") and footer ("F") are one letter each.
bool IsHeaderOrFooter(QChar kind);
// "Standard Letter Editor - " and the kind's word.
QString WPEditorCaption(QChar kind);

// The page of a new letter: A4 with the default margins, given in inches,
// in twips rounded to the nearest; no margins for the header and footer.
LetterPageSetup NewLetterPage(QChar kind, double top, double bottom, double left, double right);

// The description of a copy: "Copy of " and the description without its outer
// blanks, cut to 47 characters and "..." when longer than 50.
QString DuplicateDescription(const QString& desc);
// The description of an imported file: its name without the last four
// characters (".rtf"), at most 50 characters (the column's width).
QString ImportDescription(const QString& fileName);
inline constexpr int LetterDescWidth = 50;

// Copies a standard letter (its kind and document) under a new description in
// one statement, the description bound; the copy takes the column's default
// LetterMode. Returns the new row's GUID. Errors reach the caller (DbError).
QString DuplicateStandardLetter(QSqlDatabase& db, const QString& letterGUID, const QString& newDesc);

// The classifications defined (with a name) that the picker asks about.
QList<int> DefinedClassIDs();
// The stored phrases' names in name order.
QStringList PhraseNames(QSqlDatabase& db);

} // namespace hlm::letters
