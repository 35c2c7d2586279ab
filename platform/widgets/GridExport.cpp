/*
 * Turns the rows of a Qt item model into a CSV file, an XLSX workbook or clipboard content. Both
 * file exports first make the model read its remaining rows, then pass every cell through cellOf,
 * which yields a Cell tagged with its kind; CSV writes that as text, the workbook as typed cells.
 * The clipboard path skips Cell and takes the shown text of the selected rows and columns. The
 * file exports return an empty string on success and otherwise a message for the user, and they
 * build the file apart from its target, which is replaced as the last step. No state is kept
 * between calls.
 */
#include "GridExport.h"

#include "CsvReader.h"

#include "DatasetModel.h"

#include <QAbstractItemModel>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QSaveFile>
#include <QSet>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <xlsxwriter.h>

namespace hlm {

namespace {

// What one cell holds, as an export writes it.
struct Cell {
    // Tells which one of the members below holds the value; the others stay at their defaults and
    // are not to be read.
    enum Kind { Empty, Text, Integer, Number, Amount, Date, DateTime, Time, Boolean } kind = Empty;
    QString text;
    qint64 integer = 0;
    double number = 0;
    Money money;
    QDate date;
    QDateTime dateTime;
    QTime time;
    bool boolean = false;
};

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// Falls back on the check state when a cell shows no text, so a bare check box reads as True or
// False; a partly checked one counts as False.
QString shownText(const QAbstractItemModel& m, const QModelIndex& idx)
{
    const QString s = m.data(idx, Qt::DisplayRole).toString();
    if (s.isEmpty()) {
        const QVariant check = m.data(idx, Qt::CheckStateRole);
        if (check.isValid())
            return check.toInt() == Qt::Checked ? QStringLiteral("True") : QStringLiteral("False");
    }
    return s;
}

// An empty string becomes an Empty cell, so writers need no test of their own for blank text.
Cell textCell(const QString& s)
{
    Cell c;
    if (!s.isEmpty()) {
        c.kind = Cell::Text;
        c.text = s;
    }
    return c;
}

// A value of a declared type, or of its own type when none was declared.
Cell typedCell(TFieldType type, const QVariant& raw)
{
    Cell c;
    if (isNull(raw))
        return c;
    QVariant v = raw;
    if (type == ftUnknown) {
        // With no declared type the value's own type decides; if that is not known either, the
        // result is Empty, which cellOf takes as the sign to fall back on the shown text.
        type = fieldTypeOfVariant(v);
        if (type == ftUnknown)
            return c;
    }
    try {
        v = coerceToFieldType(type, v, QString());
    } catch (const EDataSetError&) {
        // A value that cannot be turned into the declared type is exported as its own text instead
        // of being lost or ending the export.
        return textCell(raw.toString());
    }
    // Tested a second time because the conversion itself may give a null.
    if (isNull(v))
        return c;
    switch (type) {
    case ftInteger:
    case ftLargeint:
    case ftAutoInc:
        c.kind = Cell::Integer;
        c.integer = v.toLongLong();
        break;
    case ftFloat:
        c.kind = Cell::Number;
        c.number = v.toDouble();
        break;
    case ftMoney:
        c.kind = Cell::Amount;
        c.money = v.value<Money>();
        break;
    case ftDate:
        c.kind = Cell::Date;
        c.date = v.toDate();
        break;
    case ftDateTime:
        c.kind = Cell::DateTime;
        c.dateTime = v.toDateTime();
        break;
    case ftTime:
        c.kind = Cell::Time;
        c.time = v.toTime();
        break;
    case ftBoolean:
        c.kind = Cell::Boolean;
        c.boolean = v.toBool();
        break;
    default:
        return textCell(v.toString());
    }
    return c;
}

// The order of the tests matters. Text columns take what the grid shows, which is how code words
// and own texts reach the export; then a check state wins for boolean and undeclared columns; the
// rest are typed from the edit value, not from the formatted display text.
Cell cellOf(const QAbstractItemModel& m, int row, const ExportColumn& col)
{
    const QModelIndex idx = m.index(row, col.column);
    if (col.type == ftString)
        return textCell(shownText(m, idx));
    // A check box column: its state is the value.
    const QVariant check = m.data(idx, Qt::CheckStateRole);
    if (check.isValid() && (col.type == ftBoolean || col.type == ftUnknown)) {
        Cell c;
        c.kind = Cell::Boolean;
        c.boolean = check.toInt() == Qt::Checked;
        return c;
    }
    const QVariant v = m.data(idx, Qt::EditRole);
    if (col.type == ftUnknown && !isNull(v) && typedCell(ftUnknown, v).kind == Cell::Empty)
        return textCell(shownText(m, idx)); // text, or a type exports do not know
    return typedCell(col.type, v);
}

QString captionOf(const QAbstractItemModel& m, const ExportColumn& col)
{
    return col.caption.isEmpty() ? m.headerData(col.column, Qt::Horizontal, Qt::DisplayRole).toString() : col.caption;
}

// Plain decimal text of an amount: at least two places, more only when there are pence fractions.
QString plainMoney(Money m)
{
    QString s = m.toSqlText();
    while (s.endsWith(QLatin1Char('0')) && s.indexOf(QLatin1Char('.')) < s.size() - 3)
        s.chop(1);
    return s;
}

// Only Text cells pass through the formula guard; numbers and amounts do not, so a negative number
// stays "-5" and is not turned into text by a leading apostrophe.
QString csvText(const Cell& c)
{
    switch (c.kind) {
    case Cell::Empty:
        return {};
    case Cell::Text:
        return guardedSpreadsheetText(c.text);
    case Cell::Integer:
        return QString::number(c.integer);
    case Cell::Number:
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 is written as 0.3, not
        // 0.30000000000000004.
        return QString::number(c.number, 'g', 15);
    case Cell::Amount:
        return plainMoney(c.money);
    case Cell::Date:
        return c.date.toString(QStringLiteral("dd/MM/yyyy"));
    case Cell::DateTime:
        return c.dateTime.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case Cell::Time:
        return c.time.toString(QStringLiteral("HH:mm:ss"));
    case Cell::Boolean:
        return c.boolean ? QStringLiteral("True") : QStringLiteral("False");
    }
    return {};
}

constexpr int MaxSheetRows = 1048576;
constexpr int MaxCellText = 32767;

QString fileError(const QString& path, const QString& reason)
{
    return QStringLiteral("The file \"%1\" could not be written: %2").arg(QDir::toNativeSeparators(path), reason);
}

// The sheet's name as a spreadsheet allows it.
QByteArray sheetNameOf(const QString& name)
{
    QString s = name;
    for (const QChar bad : {u'[', u']', u':', u'*', u'?', u'/', u'\\'})
        s.replace(bad, QLatin1Char(' '));
    s = s.trimmed().left(31);
    return (s.isEmpty() ? QStringLiteral("Sheet1") : s).toUtf8();
}

lxw_datetime lxwDate(const QDate& d, const QTime& t = QTime(0, 0))
{
    // Milliseconds travel as a fraction of the seconds: 15 s and 250 ms become 15.25.
    return lxw_datetime{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
}

} // namespace

// Puts an apostrophe before text that a spreadsheet would read as a formula, and returns other
// text unchanged. "  =1+1" becomes "'  =1+1", while "a=b" stays as it is because its first
// character that counts is a letter.
QString guardedSpreadsheetText(const QString& text)
{
    // Spreadsheets skip leading blanks (non-breaking and wide ones too) and read
    // the full-width and other compatibility forms of = + - @ as the plain ones:
    // the first character that counts is the first one left after both.
    for (const QChar raw : text) {
        const QString folded = QString(raw).normalized(QString::NormalizationForm_KC);
        const QChar c = folded.isEmpty() ? raw : folded.at(0);
        // Has to come before the blank test below: tab and carriage return are blanks to isSpace
        // too and would be skipped there.
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r'))
            return QLatin1Char('\'') + text;
        if (c.isSpace())
            continue;
        if (c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@'))
            return QLatin1Char('\'') + text;
        return text;
    }
    return text;
}

// Describes every column of the model for an export. Columns not backed by a dataset field keep
// the type ExportColumn starts with, and captions are not set here, since captionOf uses the
// model's header when a caption is empty.
ExportColumns exportColumnsOf(const QAbstractItemModel& model)
{
    ExportColumns out;
    const auto* dsModel = qobject_cast<const DataSetModel*>(&model);
    for (int c = 0; c < model.columnCount(); ++c) {
        ExportColumn col;
        col.column = c;
        if (dsModel && dsModel->dataSet() && dsModel->fieldIndex(c) >= 0) {
            const TField& f = dsModel->dataSet()->Fields(dsModel->fieldIndex(c));
            // A field shown through its own text (codes as words) exports that text.
            col.type = f.OnGetText ? ftString : f.DataType();
        }
        out << col;
    }
    return out;
}

// Has to run before rowCount is read, because a model that pages its rows in counts only those
// read so far. The loop ends when the model reports that nothing is left.
void fetchAllRows(QAbstractItemModel& model)
{
    while (model.canFetchMore({}))
        model.fetchMore({});
}

QString exportToCsv(QAbstractItemModel& model, const ExportColumns& columns, const QString& path)
{
    fetchAllRows(model);
    // QSaveFile writes to a temporary file and replaces the target at commit, so returning early
    // leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fileError(path, file.errorString());
    QString line;
    auto endLine = [&] {
        line += QStringLiteral("\r\n");
        file.write(line.toUtf8());
        line.clear();
    };
    // The UTF-8 byte order mark lets spreadsheets recognise the encoding; without it, characters
    // such as the pound sign may be misread.
    file.write("\xEF\xBB\xBF");
    for (int i = 0; i < columns.size(); ++i) {
        if (i)
            line += QLatin1Char(',');
        // The guard has to see the raw caption, before CsvField adds any quoting that would hide
        // its first character.
        line += CsvField(guardedSpreadsheetText(captionOf(model, columns[i])));
    }
    endLine();
    const int rows = model.rowCount();
    for (int r = 0; r < rows; ++r) {
        for (int i = 0; i < columns.size(); ++i) {
            if (i)
                line += QLatin1Char(',');
            line += CsvField(csvText(cellOf(model, r, columns[i])));
        }
        endLine();
    }
    // The results of the single writes are not tested because QSaveFile remembers a write error
    // and makes commit fail.
    if (!file.commit())
        return fileError(path, file.errorString());
    return {};
}

QString exportToXlsx(QAbstractItemModel& model, const ExportColumns& columns, const QString& path,
                     const QString& sheetName)
{
    fetchAllRows(model);
    const int rows = model.rowCount();
    // The header takes one row, so 1,048,575 rows just fit and 1,048,576 are refused, before any
    // file is created.
    if (rows + 1 > MaxSheetRows)
        return QStringLiteral("The list has %1 rows, more than a spreadsheet can hold (%2). Filter it first.")
            .arg(rows)
            .arg(MaxSheetRows - 1);
    // Written beside the target and put in its place only when complete.
    const QString part = path + QStringLiteral(".part");
    const QByteArray partName = QFile::encodeName(part);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go to the file as written, not all held
    lxw_workbook* book = workbook_new_opt(partName.constData(), &options);
    if (!book)
        return fileError(path, QStringLiteral("the spreadsheet could not be started."));
    lxw_worksheet* sheet = workbook_add_worksheet(book, sheetNameOf(sheetName).constData());
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    auto numberFormat = [&](const char* pattern) {
        lxw_format* f = workbook_add_format(book);
        format_set_num_format(f, pattern);
        return f;
    };
    // The part after the semicolon is for negative amounts and puts the sign before the pound:
    // -1234.5 shows as -£1,234.50.
    lxw_format* moneyFmt = numberFormat("\"\xC2\xA3\"#,##0.00;-\"\xC2\xA3\"#,##0.00");
    lxw_format* dateFmt = numberFormat("dd/mm/yyyy");
    lxw_format* dateTimeFmt = numberFormat("dd/mm/yyyy hh:mm:ss");
    lxw_format* timeFmt = numberFormat("hh:mm:ss");

    for (int i = 0; i < columns.size(); ++i) {
        const QString caption = captionOf(model, columns[i]);
        // Width in characters, from the caption alone: a caption of 7 gets the minimum of 12, one
        // of 20 gets 22.
        worksheet_set_column(sheet, lxw_col_t(i), lxw_col_t(i), std::max<double>(12, caption.size() + 2), nullptr);
        worksheet_write_string(sheet, 0, lxw_col_t(i), caption.left(MaxCellText).toUtf8().constData(), bold);
    }
    // Cells must be written row by row: in constant_memory mode the library flushes a row once a
    // later one is begun, and nothing can be added to it afterwards.
    for (int r = 0; r < rows; ++r) {
        const auto row = lxw_row_t(r + 1);
        for (int i = 0; i < columns.size(); ++i) {
            const Cell c = cellOf(model, r, columns[i]);
            const auto col = lxw_col_t(i);
            switch (c.kind) {
            case Cell::Empty:
                break;
            case Cell::Text:
                // A string cell is never taken for a formula, whatever it begins with.
                worksheet_write_string(sheet, row, col, c.text.left(MaxCellText).toUtf8().constData(), nullptr);
                break;
            case Cell::Integer:
                // A double holds every whole number up to 2^53 (9007199254740992);
                // 9007199254740993 would silently lose its last digit, so larger values are
                // written as text.
                if (std::llabs(c.integer) > (qint64(1) << 53)) // beyond what a spreadsheet number keeps
                    worksheet_write_string(sheet, row, col, QByteArray::number(c.integer).constData(), nullptr);
                else
                    worksheet_write_number(sheet, row, col, double(c.integer), nullptr);
                break;
            case Cell::Number:
                worksheet_write_number(sheet, row, col, c.number, nullptr);
                break;
            case Cell::Amount:
                worksheet_write_number(sheet, row, col, c.money.toDouble(), moneyFmt);
                break;
            case Cell::Date:
            case Cell::DateTime: {
                const QDate d = c.kind == Cell::Date ? c.date : c.dateTime.date();
                // Spreadsheet dates start in 1900 and end with 9999; others are written as text in
                // the CSV form, such as 31/12/1899.
                if (d.year() < 1900 || d.year() > 9999) {
                    worksheet_write_string(sheet, row, col, csvText(c).toUtf8().constData(), nullptr);
                    break;
                }
                lxw_datetime dt = c.kind == Cell::Date ? lxwDate(d) : lxwDate(d, c.dateTime.time());
                worksheet_write_datetime(sheet, row, col, &dt, c.kind == Cell::Date ? dateFmt : dateTimeFmt);
                break;
            }
            case Cell::Time:
                // A time is stored as a fraction of a day: 06:00 is 21600000 / 86400000 = 0.25.
                worksheet_write_number(sheet, row, col, c.time.msecsSinceStartOfDay() / 86400000.0, timeFmt);
                break;
            case Cell::Boolean:
                worksheet_write_boolean(sheet, row, col, c.boolean ? 1 : 0, nullptr);
                break;
            }
        }
    }
    // Closing writes out the workbook and frees it with its sheet and formats, so none of those
    // pointers may be used from here on.
    const lxw_error err = workbook_close(book);
    if (err != LXW_NO_ERROR) {
        QFile::remove(part);
        return fileError(path, QString::fromUtf8(lxw_strerror(err)));
    }
    if (std::rename(partName.constData(), QFile::encodeName(path).constData()) != 0) {
        // The reason is taken before the part file is removed, since that call may change errno.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(part);
        return fileError(path, reason);
    }
    return {};
}

// Copies the rectangle of all selected rows by all selected columns: selecting row 0, column 1 and
// row 2, column 3 gives four cells. Indexes of another model are ignored. Rows come out in
// ascending order because std::set sorts them, and columns in the order of the given list,
// whatever order the user selected them in.
ClipboardCells selectionForClipboard(const QAbstractItemModel& model, const QModelIndexList& selected,
                                     const ExportColumns& columns)
{
    std::set<int> rows;
    QSet<int> cols;
    for (const QModelIndex& i : selected) {
        if (!i.isValid() || i.model() != &model)
            continue;
        rows.insert(i.row());
        cols.insert(i.column());
    }
    ExportColumns shown;
    for (const ExportColumn& c : columns)
        if (cols.contains(c.column))
            shown << c;
    ClipboardCells out;
    out.html = QStringLiteral("<table>");
    for (const int r : rows) {
        QStringList texts;
        out.html += QStringLiteral("<tr>");
        for (const ExportColumn& c : shown) {
            QString s = shownText(model, model.index(r, c.column));
            out.html += QStringLiteral("<td>") + s.toHtmlEscaped() + QStringLiteral("</td>");
            // Tabs and line breaks separate cells and rows in the plain text, so those inside a
            // value become blanks; the HTML above keeps them. This comes before the guard, which
            // then looks past the new blanks: a tab followed by "=1" ends as "' =1".
            s.replace(QLatin1Char('\t'), QLatin1Char(' '));
            s.replace(QLatin1Char('\r'), QLatin1Char(' '));
            s.replace(QLatin1Char('\n'), QLatin1Char(' '));
            texts << guardedSpreadsheetText(s);
        }
        out.html += QStringLiteral("</tr>");
        out.text += texts.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    out.html += QStringLiteral("</table>");
    return out;
}

// An empty selection still replaces the clipboard's content, with empty text and an empty table.
void copySelectionToClipboard(const QAbstractItemModel& model, const QModelIndexList& selected,
                              const ExportColumns& columns)
{
    const ClipboardCells cells = selectionForClipboard(model, selected, columns);
    auto* mime = new QMimeData;
    mime->setText(cells.text);
    mime->setHtml(cells.html);
    // The clipboard takes ownership of the mime data, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
}

} // namespace hlm
