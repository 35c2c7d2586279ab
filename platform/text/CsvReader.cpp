#include "CsvReader.h"

namespace hlm {

bool CsvReader::next(QByteArrayList* fields)
{
    fields->clear();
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
    fields->append(field);
    return true;
}

QByteArray CsvRecord(const QByteArrayList& fields)
{
    QByteArray out;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i)
            out += ',';
        const QByteArray& f = fields.at(i);
        if (f.contains(',') || f.contains('"') || f.contains('\n') || f.contains('\r')) {
            QByteArray quoted = f;
            quoted.replace("\"", "\"\"");
            out += '"' + quoted + '"';
        } else {
            out += f;
        }
    }
    return out + "\r\n";
}

} // namespace hlm
