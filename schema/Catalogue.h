#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace hlm {

// A catalogue file that cannot be read: the message names the file and line.
class CatalogueError : public std::runtime_error {
public:
    CatalogueError(const QString& file, int line, const QString& message);
    QString file() const { return m_file; }
    int line() const { return m_line; }
    QString message() const { return m_message; }

private:
    QString m_file;
    int m_line;
    QString m_message;
};

// The column types of the catalogue, as the table layouts write them.
enum class ColumnType {
    Guid, RecRev, AutoInc, Integer, SmallInt, Real, Money, Boolean,
    Char, VarChar, Text, Blob, Image, Date, Time, DateTime, Timestamp
};

// A column default as written in the catalogue.
struct DefaultValue {
    enum class Kind { None, Null, Boolean, Number, Text, CurrentDate, CurrentTimestamp, TypedLiteral, NewGuid, ScreenExpr };
    Kind kind = Kind::None;
    // Boolean: "TRUE"/"FALSE"; Number: the digits; Text and TypedLiteral: the quoted
    // literal with its quotes ('09:00:00'); ScreenExpr: the expression over
    // SCREENWIDTH and SCREENHEIGHT, evaluated when the table's SQL is made.
    QString text;
    bool isSet() const { return kind != Kind::None; }
    bool operator==(const DefaultValue&) const = default;
};

struct ColumnDef {
    QString name;             // without quotes, with the catalogue's case
    bool quoted = false;      // always written in double quotes
    ColumnType type = ColumnType::Integer;
    QString typeName;         // the type as declared, upper case (INT, DATETIME, IMAGE...)
    int width = -1;           // CHAR(n), VARCHAR(n)
    DefaultValue defaultValue;
    std::optional<DefaultValue> scratchDefault; // a different default in the scratch copy
    int line = 0;

    QString sqlName() const;
    const DefaultValue& defaultFor(bool scratch) const
    {
        return scratch && scratchDefault ? *scratchDefault : defaultValue;
    }
};

struct IndexDef {
    QString name;             // the layout's index name; the SQL name is table + "_" + name
    QStringList columns;      // column names as declared (resolved against the table)
    QList<bool> descending;   // per column: DESC
    // per column: the key is the column's text in upper case, compared character
    // code by character code (Dialect::upperKey), so that case-insensitive equality
    // and prefix look-ups are answered from the index on every engine
    QList<bool> upper;
    int line = 0;
};

// A binary value loaded from a file beside the catalogue into one row (seed data
// of the tables delivered with an installation).
struct FileValue {
    QString column;
    QString keyColumn;
    QString keyValue;
    QByteArray data;
    int line = 0;
};

struct TableDef {
    QString name;             // without quotes
    bool quoted = false;
    QString storage;          // the layout's storage clause; no equivalent on our engines
    QList<ColumnDef> columns;
    QList<IndexDef> indexes;
    QStringList rows;         // INSERT statements of the default rows
    QList<FileValue> fileValues;
    QString file;

    QString sqlName() const;
    // The name with a prefix, quoted like the table: scratch and rebuild copies.
    QString prefixedSqlName(const QString& prefix) const;
    QString indexSqlName(const IndexDef& index, const QString& prefix = {}) const;
    const ColumnDef* column(const QString& name) const; // ignoring case
    bool hasRecRv() const;
};

// Parses the text of one catalogue file. baseDir is where `file` directives look.
TableDef parseTableFile(const QString& fileName, const QString& text, const QString& baseDir = {});

// Evaluates a screen-size expression (integer arithmetic, "/" is integer division).
int evaluateScreenExpr(const QString& expr, int screenWidth, int screenHeight, bool* ok = nullptr);

// All tables of a catalogue with their creation order.
class Catalogue {
public:
    // The catalogue compiled into the program (schema/catalogue).
    static const Catalogue& builtIn();
    // The tables delivered with an installation (schema/delivered).
    static const Catalogue& delivered();
    // A folder with order.txt and one <Table>.tbl per table (also resource folders).
    static Catalogue fromDirectory(const QString& dir);
    // Tables from texts (file name, text), in the given order; tests build small catalogues so.
    static Catalogue fromTexts(const QList<QPair<QString, QString>>& files, const QStringList& order);

    const TableDef* find(const QString& name) const; // ignoring case
    const QStringList& order() const { return m_order; }
    const QList<TableDef>& tables() const { return m_tables; }
    // Names in the order that have no table file.
    QStringList missingTables() const;

private:
    void add(TableDef table);
    QList<TableDef> m_tables;
    QStringList m_order;
};

} // namespace hlm
