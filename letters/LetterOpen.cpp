#include "LetterOpen.h"

#include "DocConvert.h"
#include "HWText.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>

namespace hlm::letters {

bool IsRTFLetter(const QByteArray& stored)
{
    return stored.trimmed().startsWith("{\\rtf");
}

QString RTFPlainText(const QByteArray& rtf)
{
    // Groups that hold no text (fonts, colours, styles, pictures, hidden
    // destinations) go whole; then control words; \par and \line break lines.
    QString text = QString::fromLatin1(rtf);
    static const QRegularExpression hidden(
        QStringLiteral("\\{\\\\(\\*|fonttbl|colortbl|stylesheet|info|pict|listtable|listoverridetable)[^{}]*(\\{[^{}]*\\}[^{}]*)*\\}"));
    text.remove(hidden);
    static const QRegularExpression hexChar(QStringLiteral("\\\\'([0-9a-fA-F]{2})"));
    QString out = ReplaceMatches(text, hexChar, [](const QRegularExpressionMatch& m) -> std::optional<QString> {
        return QString(QChar(m.captured(1).toInt(nullptr, 16)));
    });
    static const QRegularExpression lineBreak(QStringLiteral("\\\\(par|line)\\b ?"));
    out.replace(lineBreak, QStringLiteral("\n"));
    static const QRegularExpression control(QStringLiteral("\\\\[a-zA-Z]+-?\\d* ?"));
    out.remove(control);
    out.remove(QRegularExpression(QStringLiteral("[{}\\r]")));
    out.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return out.trimmed();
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
