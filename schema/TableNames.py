#!/usr/bin/env python3
"""Writes the typed table and column names of the catalogue as C++ headers.

Usage: TableNames.py OUT_DIR FILE.tbl...

OUT_DIR/TableNames.h     hlm::tbl::<Table>::table and ::<Column>, each the text a
                         statement writes (quoted where the catalogue quotes it),
                         so a misspelt name fails to compile.
OUT_DIR/TableNameList.h  every table and column with its quoting, for the look-ups
                         of sql::ident.

Only the table and column lines are read here; Catalogue.cpp reads and checks the
whole file, and a test holds the two readings equal. A file is rewritten only when
its text changes, so an edit that touches no name rebuilds nothing.
"""

import keyword
import os
import re
import sys

NAME = r'(?:"([A-Za-z_][A-Za-z0-9_ ]*)"|([A-Za-z_][A-Za-z0-9_]*))'
TABLE_LINE = re.compile(r'^table\s+' + NAME + r'\s*$', re.IGNORECASE)
COLUMN_LINE = re.compile(r'^column\s+' + NAME + r'\s+([A-Za-z]+)', re.IGNORECASE)

# Words a C++ name may not be, beyond Python's own list: C++ keywords and the
# macros a Qt or glibc header may define.
CPP_RESERVED = {
    'alignas', 'alignof', 'asm', 'auto', 'bool', 'catch', 'char', 'class', 'const', 'constexpr',
    'consteval', 'constinit', 'const_cast', 'decltype', 'default', 'delete', 'do', 'double',
    'dynamic_cast', 'enum', 'explicit', 'export', 'extern', 'float', 'friend', 'goto', 'inline',
    'int', 'long', 'mutable', 'namespace', 'new', 'noexcept', 'nullptr', 'operator', 'private',
    'protected', 'public', 'register', 'reinterpret_cast', 'requires', 'short', 'signed', 'sizeof',
    'static', 'static_assert', 'static_cast', 'struct', 'switch', 'template', 'this', 'throw',
    'typedef', 'typeid', 'typename', 'union', 'unsigned', 'using', 'virtual', 'void', 'volatile',
    'wchar_t', 'char8_t', 'char16_t', 'char32_t', 'co_await', 'co_return', 'co_yield', 'concept',
    'thread_local', 'signals', 'slots', 'emit', 'foreach', 'forever', 'unix', 'linux', 'major',
    'minor', 'NULL', 'TRUE', 'FALSE', 'EOF',
    # the table's own name in each namespace
    'table',
}


class Failure(Exception):
    pass


def cut_unquoted(line, stop):
    """The line up to the first place outside quotes where stop(line, i) holds."""
    quote = None
    for i, c in enumerate(line):
        if quote:
            if c == quote:
                quote = None
        elif c in '"\'':
            quote = c
        elif stop(line, i):
            return line[:i]
    return line


def strip_comment(line):
    return cut_unquoted(line, lambda text, i: text[i] == '#' and (i == 0 or text[i - 1].isspace()))


def column_part_of_setting(line):
    return cut_unquoted(line, lambda text, i: text[i] == '|').rstrip()


def read_table(path):
    table = None
    columns = []
    with open(path, encoding='utf-8') as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip('\r\n').strip()
            if not line or line.startswith('#') or line.lower().startswith('row '):
                continue
            line = strip_comment(line).strip()
            word = line.split(None, 1)[0].lower()
            if word in ('page', 'items'):
                continue  # the settings' pages and lists of choices
            if word == 'setting':
                # a column line followed by " | field | editor" for the settings code
                line = 'column' + column_part_of_setting(line)[len('setting'):]
                word = 'column'
            if word == 'table':
                m = TABLE_LINE.match(line)
                if not m or table:
                    raise Failure(f'{path}:{number}: a table line reads: table Name | table "Name"')
                table = (m.group(1) or m.group(2), m.group(1) is not None)
            elif word == 'column':
                m = COLUMN_LINE.match(line)
                if not m:
                    raise Failure(f'{path}:{number}: a column line reads: column Name TYPE')
                name = m.group(1) or m.group(2)
                # The row version is found by its plain name on every engine.
                quoted = m.group(1) is not None and m.group(3).upper() != 'RECREV'
                columns.append((name, quoted))
    if not table:
        raise Failure(f'{path}: no table line')
    expected = os.path.basename(path).split('.', 1)[0]
    if table[0] != expected:
        raise Failure(f'{path}: the table {table[0]} is in the file of {expected}')
    return table, columns


def cpp_name(name, path):
    ident = name.replace(' ', '_')
    if ident in CPP_RESERVED or keyword.iskeyword(ident):
        ident += '_'
    if not re.fullmatch(r'[A-Za-z_][A-Za-z0-9_]*', ident):
        raise Failure(f'{path}: {name} cannot be a C++ name')
    return ident


def sql_text(name, quoted):
    return f'\\"{name}\\"' if quoted or ' ' in name else name


def write_if_changed(path, text):
    try:
        with open(path, encoding='utf-8') as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    tmp = path + '.tmp'
    with open(tmp, 'w', encoding='utf-8') as f:
        f.write(text)
    os.replace(tmp, path)


HEAD = '// Written at build time by schema/TableNames.py from the table catalogue; do not edit.\n'


def main(argv):
    if len(argv) < 3:
        raise Failure('usage: TableNames.py OUT_DIR FILE.tbl...')
    out_dir = argv[1]
    tables = {}
    for path in sorted(argv[2:], key=lambda p: os.path.basename(p).lower()):
        (name, quoted), columns = read_table(path)
        if name.lower() in (t.lower() for t in tables):
            raise Failure(f'{path}: the table {name} is declared twice')
        tables[name] = (quoted, columns, path)

    names = [HEAD, '#pragma once\n\n#include <QLatin1String>\n#include <QStringList>\n#include <initializer_list>\n\n',
             'namespace hlm::tbl {\n\n',
             '// A table or column name. It is the text a statement writes: a name the\n',
             '// catalogue quotes comes with its double quotes ("GUID"), every other name\n',
             '// bare (HouseRef). name() is the plain name, as the catalogue and the\n',
             '// datasets\' fields know it.\n',
             'struct Name : QLatin1String {\n',
             '    template <qsizetype N>\n',
             '    constexpr explicit Name(const char (&sql)[N]) : QLatin1String(sql, N - 1) {}\n',
             '    constexpr bool quoted() const { return size() > 1 && data()[0] == \'"\'; }\n',
             '    constexpr QLatin1String name() const\n',
             '    {\n',
             '        return quoted() ? QLatin1String(data() + 1, size() - 2) : QLatin1String(*this);\n',
             '    }\n',
             '};\n\n',
             '// The plain names of a list of tables or columns.\n',
             'inline QStringList names(std::initializer_list<Name> list)\n',
             '{\n',
             '    QStringList out;\n',
             '    out.reserve(qsizetype(list.size()));\n',
             '    for (const Name& n : list)\n',
             '        out << n.name();\n',
             '    return out;\n',
             '}\n\n',
             '// tbl::Houses::table is the table itself; tbl::Houses::HouseRef one of its columns.\n']
    listing = [HEAD, '#pragma once\n\n',
               'namespace hlm::tbl {\n\n',
               '// One entry per table (column empty) and per column, in catalogue order.\n',
               'struct CatalogueName {\n    const char* table;\n    const char* column;\n    bool quoted;\n};\n\n',
               'inline constexpr CatalogueName kCatalogueNames[] = {\n']
    for table, (quoted, columns, path) in tables.items():
        names.append(f'namespace {cpp_name(table, path)} {{\n')
        names.append(f'inline constexpr ::hlm::tbl::Name table{{"{sql_text(table, quoted)}"}};\n')
        listing.append(f'    {{"{table}", "", {"true" if quoted else "false"}}},\n')
        seen = set()
        for column, cquoted in columns:
            ident = cpp_name(column, path)
            if ident.lower() in seen:
                raise Failure(f'{path}: the column {column} is declared twice')
            seen.add(ident.lower())
            names.append(f'inline constexpr ::hlm::tbl::Name {ident}{{"{sql_text(column, cquoted)}"}};\n')
            listing.append(f'    {{"{table}", "{column}", {"true" if cquoted else "false"}}},\n')
        names.append(f'}} // namespace {cpp_name(table, path)}\n\n')
    names.append('} // namespace hlm::tbl\n')
    listing.append('};\n\n} // namespace hlm::tbl\n')

    os.makedirs(out_dir, exist_ok=True)
    write_if_changed(os.path.join(out_dir, 'TableNames.h'), ''.join(names))
    write_if_changed(os.path.join(out_dir, 'TableNameList.h'), ''.join(listing))


if __name__ == '__main__':
    try:
        main(sys.argv)
    except Failure as e:
        print(f'TableNames.py: {e}', file=sys.stderr)
        sys.exit(1)
