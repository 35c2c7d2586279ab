#pragma once

#include "platform/text/LetterDocument.h"

#include <QByteArray>
#include <QString>

namespace hlm::letters {

// A stored letter opened for showing or editing.
struct OpenedLetter {
    LetterDocument letter;
    // Letters kept in the older RTF form open through the office suite; the
    // stored row stays as it is unless the letter is saved.
    bool fromRTF = false;
    // Without the office suite an RTF letter shows its plain text only and
    // may not be changed; message says why.
    bool readOnly = false;
    QString message;
};

// True for a letter kept in the older RTF form.
bool IsRTFLetter(const QByteArray& stored);

OpenedLetter OpenStoredLetter(const QByteArray& stored);

} // namespace hlm::letters
