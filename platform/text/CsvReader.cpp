/*
 * Reads CSV records byte by byte with a single quoted flag as the parser's state, and quotes
 * single fields for writing.
 */
#include "platform/text/CsvReader.h"

namespace hlm {

bool CsvReader::next(QByteArrayList* fields)
{
    fields->clear();
    // readLine keeps the line break, so a blank line is not empty here and gives a record of one
    // empty field.
    QByteArray line = m_device.readLine();
    if (line.isEmpty())
        return false;
    QByteArray field;
    bool quoted = false;
    qsizetype i = 0;
    for (;;) {
        if (i >= line.size()) {
            if (!quoted)
                break;
            // The quoted field goes on on the next line.
            line = m_device.readLine();
            if (line.isEmpty())
                throw CsvFormatError("The file ends inside a quoted field");
            i = 0;
            continue;
        }
        const char c = line.at(i++);
        if (quoted) {
            // Inside quotes everything but a quote is kept, line breaks included; "" adds one
            // quote and a lone quote closes.
            if (c != '"')
                field += c;
            else if (i < line.size() && line.at(i) == '"')
                field += line.at(i++);
            else
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields->append(field);
            field.clear();
        } else if (c != '\r' && c != '\n') {
            field += c;
        }
    }
    // No comma follows the last field, so it is added here: "a," gives "a" and an empty field.
    fields->append(field);
    return true;
}

QString CsvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // Doubling comes before the outer quotes are added, so those stay single.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace hlm
