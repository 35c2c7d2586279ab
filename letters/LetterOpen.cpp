/*
 * Opens a stored letter in either of two forms. Bytes that do not begin as RTF are read directly
 * as a UTF-8 letter; RTF is written to a temporary folder, converted to HTML and read back. If
 * that fails, the letter holds only the plain text of the RTF and is marked read-only, with a
 * message for the user.
 */
#include "letters/LetterOpen.h"

#include "shell/data/DocConvert.h"
#include "platform/text/HWText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>

namespace hlm::letters {

bool IsRTFLetter(const QByteArray& stored)
{
    return stored.trimmed().startsWith("{\\rtf");
}

OpenedLetter OpenStoredLetter(const QByteArray& stored)
{
    OpenedLetter opened;
    if (!IsRTFLetter(stored)) {
        opened.letter = LetterDocument::fromUtf8(stored);
        return opened;
    }
    opened.fromRTF = true;
    QTemporaryDir work;
    QString error;
    if (work.isValid()) {
        const QString rtfFile = QDir(work.path()).filePath(QStringLiteral("letter.rtf"));
        const QString htmlFile = QDir(work.path()).filePath(QStringLiteral("letter.html"));
        QFile out(rtfFile);
        if (out.open(QIODevice::WriteOnly) && out.write(stored) == stored.size() && out.flush()) {
            // Closed before converting, so the converter finds the complete file and no open
            // handle on it.
            out.close();
            if (ConvertDocumentToHTML(rtfFile, htmlFile, &error)) {
                QFile in(htmlFile);
                if (in.open(QIODevice::ReadOnly)) {
                    opened.letter = LetterDocument::fromUtf8(in.readAll());
                    return opened;
                }
                error = in.errorString();
            }
        } else {
            error = out.errorString();
        }
    }
    opened.readOnly = true;
    opened.message = error.isEmpty() ? OfficeMissingText() : error;
    opened.letter.body().setPlainText(RTFPlainText(stored));
    return opened;
}

} // namespace hlm::letters
