#pragma once

#include <QString>

namespace hlm::letters {

// Kinds of standard letter (StandardLetters.CustomerType).
namespace LetterKind {
inline constexpr char Applicant = 'B';
inline constexpr char Vendor = 'V';
inline constexpr char Marketing = 'M';
// The first letter of these kinds goes at the top or the end of every e-mail.
inline constexpr char EmailHeader = 'H';
inline constexpr char EmailFooter = 'F';
} // namespace LetterKind

// The option bits of a standard letter (StandardLetters.LetterMode); they
// travel with the letter into the e-mail editor and the letter store.
enum LetterModeBit : int {
    lmExcludeEmailHeader = 1,
    lmExcludeEmailFooter = 2,
    lmDontSaveDetails = 4,
    lmExcludeFromReview = 8,
    lmDontSaveImages = 16,
};
// What a new letter (and the column) starts with: pictures are not stored.
inline constexpr int DefaultLetterMode = lmDontSaveImages;

// The letter editor's check list, in bit order.
struct LetterModeOption {
    int bit;
    const char* caption;
};
inline constexpr LetterModeOption LetterModeOptions[] = {
    {lmExcludeEmailHeader, "Exclude Email Header"},
    {lmExcludeEmailFooter, "Exclude Email Footer"},
    {lmDontSaveDetails, "Don't save details in client communications"},
    {lmExcludeFromReview, "Exclude this letter from updating clients review status"},
    {lmDontSaveImages, "Don't save any images"},
};

// How an item of the letter history was sent (CustomerLetters.Method).
enum class SendMethod : int { Unknown = 0, Letter = 1, Email = 2, Text = 3 };
QString SendMethodCaption(int method);
// CustomerLetters.Draft as the history shows it.
QString DraftCaption(bool draft);

// Stored in place of a letter whose details are not to be kept.
inline constexpr char LetterNotStored[] = "Letter not stored";
// The description of a text message's history row.
inline constexpr char SMSTextMessageDesc[] = "SMS Text Message";

// CustomerLetters.CustGUID holds, as the storing window gives it, either the
// main client of the vendor or applicant concerned, or the house or applicant
// record itself; both kinds of row are kept as they are. The letter history
// lists by ClientGUID; an exchange of a record's related rows selects by
// CustGUID being that record.

} // namespace hlm::letters
