#!/usr/bin/env python3
"""Writes the settings code of the catalogue's setting lines as C++ headers.

Usage: Settings.py OUT_DIR FILE.tbl...

A setting line of a table file is a column line followed by what the program
does with the column:

    setting Column TYPE [DEFAULT d] | Field [rule] [preset] [clip[=n]] [| Kind "Caption" key=value...]

Field is the member of the table's settings (`-` for none: the column is only
edited). The member's type follows the column's type unless a rule gives
another. Rules: credential (a sealed secret, held usable), folder (a folder
name, empty when the folder does not answer), alignment (the stored letter
justification as a paragraph alignment), above / below (a whole percentage
held as the factor 1 + p/100 / 1 - p/100), reasons (";" and numbers, held as
the list of numbers). preset: the member starts at the column's default, as it
would be read, instead of zero or empty. clip: the text read is cut to the
column's width, or to n.

The editor part places the setting on the options window's page named by the
last "page Name" line before it: Kind is a TSettingKind enumerator, and the
keys are group, min, max, step, decimals, suffix, items (the name of an
"items Name "first" "second"..." line; item n stores n), list (a shared pick
list), columns, locked (item numbers, comma separated), empty (a check list
shown as a drop-down: its text when nothing is ticked), short (the name of an
items line: the drop-down's texts for the ticked items), hint and format.

OUT_DIR/SettingFields.h   per table T with settings, T<T>SettingFields (the
                          members with their starting values) and
                          ForEach<T>Setting(values, visit), which calls
                          visit(TSettingField, member) for every member.
OUT_DIR/SettingPages.inc  the options window's pages, as the body of a
                          function returning QList<TSettingsPageDef>.
"""

import os
import re
import shlex
import sys

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from TableNames import Failure, cut_unquoted, strip_comment, write_if_changed  # noqa: E402


KINDS = {'YesNo', 'Check', 'Text', 'Digits', 'Memo', 'Spin', 'Decimal', 'List', 'PickList', 'Bits',
         'IndexText', 'Portals', 'Colour', 'Folder', 'Picture', 'Secret', 'Font', 'Document'}
KEYS = {'group', 'min', 'max', 'step', 'decimals', 'suffix', 'items', 'list', 'columns', 'locked', 'empty',
        'short', 'hint', 'format'}

# The member's C++ type by the column's catalogue type (the types a settings row uses).
TYPES = {
    'BOOLEAN': 'bool', 'INTEGER': 'int', 'INT': 'int', 'SMALLINT': 'int', 'REAL': 'double',
    'VARCHAR': 'QString', 'CHAR': 'QString', 'TEXT': 'QString', 'GUID': 'QString',
    'BLOB': 'QByteArray', 'IMAGE': 'QByteArray', 'TIMESTAMP': 'QDateTime', 'DATETIME': 'QDateTime',
}
RULES = {
    'credential': ('Credential', 'QString'),
    'folder': ('Folder', 'QString'),
    'alignment': ('Alignment', 'int'),
    'above': ('Above', 'float'),
    'below': ('Below', 'float'),
    'reasons': ('Reasons', 'QList<int>'),
}
ZERO = {'bool': 'false', 'int': '0', 'double': '0', 'float': '0', 'QString': '', 'QByteArray': '',
        'QDateTime': '', 'QList<int>': ''}

COLUMN = re.compile(r'^setting\s+([A-Za-z_][A-Za-z0-9_]*)\s+([A-Za-z]+)(?:\s*\(\s*(\d+)\s*\))?'
                    r'(?:\s+DEFAULT\s+(.*?))?\s*$', re.IGNORECASE)


def split_unquoted(line, sep):
    parts = []
    while True:
        part = cut_unquoted(line, lambda text, i: text[i] == sep)
        parts.append(part.strip())
        if len(part) == len(line):
            return parts
        line = line[len(part) + 1:]


def cpp_string(text):
    return 'QStringLiteral("' + text.replace('\\', '\\\\').replace('"', '\\"') + '")'


class Setting:
    pass


def read_table(path):
    table, page, items, settings = None, None, {}, []
    with open(path, encoding='utf-8') as f:
        for number, raw in enumerate(f, 1):
            where = f'{path}:{number}'
            line = raw.rstrip('\r\n').strip()
            if not line or line.startswith('#') or line.lower().startswith('row '):
                continue
            line = strip_comment(line).strip()
            word = line.split(None, 1)[0].lower()
            if word == 'table':
                table = line.split(None, 1)[1].strip().strip('"')
            elif word == 'page':
                page = line.split(None, 1)[1].strip()
            elif word == 'items':
                words = shlex.split(line)
                if len(words) < 3:
                    raise Failure(f'{where}: an items line reads: items Name "first" "second"...')
                items[words[1]] = words[2:]
            elif word == 'setting':
                settings.append(read_setting(line, page, where))
    for s in settings:
        for key in ('items', 'short'):
            if s.edit and s.edit.get(key) is not None:
                name = s.edit[key]
                if name not in items:
                    raise Failure(f'{s.where}: no items line names {name}')
                s.edit[key] = items[name]
    return table, settings


def read_setting(line, page, where):
    parts = split_unquoted(line, '|')
    if len(parts) not in (2, 3):
        raise Failure(f'{where}: a setting line reads: setting Column TYPE [DEFAULT d] | Field ... [| Kind "Caption" ...]')
    m = COLUMN.match(parts[0])
    if not m:
        raise Failure(f'{where}: the column part of a setting reads: Column TYPE[(n)] [DEFAULT d]')
    s = Setting()
    s.where = where
    s.column, sql_type, width, default = m.group(1), m.group(2).upper(), m.group(3), m.group(4)
    if sql_type not in TYPES:
        raise Failure(f'{where}: a setting of type {sql_type} cannot be read')
    s.width = int(width) if width else -1
    s.default = default

    words = parts[1].split()
    if not words:
        raise Failure(f'{where}: no field (write - for none)')
    s.field = None if words[0] == '-' else words[0]
    s.rule, s.type, s.preset, s.clip = 'Value', TYPES[sql_type], False, -1
    for w in words[1:]:
        if s.field is None:
            raise Failure(f'{where}: {w} without a field')
        if w in RULES:
            s.rule, s.type = RULES[w]
        elif w == 'preset':
            s.preset = True
        elif w == 'clip':
            if s.width < 0:
                raise Failure(f'{where}: clip needs the column\'s width or clip=n')
            s.clip = s.width
        elif w.startswith('clip='):
            s.clip = int(w[5:])
        else:
            raise Failure(f'{where}: unknown word {w} after the field')
    if s.field and not re.fullmatch(r'[A-Za-z_][A-Za-z0-9_]*', s.field):
        raise Failure(f'{where}: {s.field} cannot be a C++ name')

    s.edit = None
    if len(parts) == 3:
        if page is None:
            raise Failure(f'{where}: an edited setting comes after a page line')
        words = shlex.split(parts[2])
        if len(words) < 2 or words[0] not in KINDS:
            raise Failure(f'{where}: the editor part reads: Kind "Caption" key=value..., Kind one of '
                          + ', '.join(sorted(KINDS)))
        s.edit = {'page': page, 'kind': words[0], 'caption': words[1]}
        for w in words[2:]:
            key, sep, value = w.partition('=')
            if not sep or key not in KEYS:
                raise Failure(f'{where}: unknown editor key {w}')
            s.edit[key] = value
    elif s.field is None:
        raise Failure(f'{where}: a setting with no field is edited')
    return s


def start_value(s):
    """The member's starting value as C++, or None for zero or empty."""
    if not s.preset:
        return None
    d = s.default
    if d is None:
        raise Failure(f'{s.where}: preset needs a default')
    if s.rule in ('Above', 'Below'):
        p = float(d)
        return repr(1.0 + p / 100.0 if s.rule == 'Above' else 1.0 - p / 100.0) + 'f'
    if s.rule != 'Value':
        raise Failure(f'{s.where}: preset does not go with this rule')
    if s.type == 'QString':
        if not (d.startswith("'") and d.endswith("'")):
            raise Failure(f'{s.where}: preset needs a text default')
        text = d[1:-1].replace("''", "'")
        return cpp_string(text[:s.clip] if s.clip >= 0 else text)
    if s.type in ('int', 'double'):
        float(d)
        return d
    if s.type == 'bool':
        return d.lower()
    raise Failure(f'{s.where}: preset does not go with {s.type}')


HEAD = '// Written at build time by schema/Settings.py from the setting lines of the table catalogue; do not edit.\n'


def fields_header(tables):
    out = [HEAD, '#pragma once\n\n',
           '#include <QByteArray>\n#include <QDateTime>\n#include <QList>\n#include <QString>\n\n',
           'namespace hlm {\n\n',
           '// How a setting\'s column becomes its member (besides by the member\'s type).\n',
           'enum class TSettingRule { Value, Credential, Folder, Alignment, Above, Below, Reasons };\n\n',
           '// A setting as the code reading it sees it.\n',
           'struct TSettingField {\n',
           '    const char* Table;\n    const char* Column;\n    const char* Field;\n',
           '    TSettingRule Rule;\n',
           '    int Clip; // the text read is cut to this many characters; -1 for none\n',
           '};\n']
    for table, settings in tables:
        fields = [s for s in settings if s.field]
        if not fields:
            continue
        out.append(f'\n// The settings of the table {table}.\nstruct T{table}SettingFields {{\n')
        for s in fields:
            start = start_value(s) or ZERO[s.type]
            out.append(f'    {s.type} {s.field}' + (f' = {start};\n' if start else ';\n'))
        out.append('};\n\n')
        out.append(f'// Calls visit(TSettingField, member) for every setting of {table}, in the\n'
                   '// order of the catalogue.\n')
        out.append(f'template <class Values, class Visit>\nvoid ForEach{table}Setting(Values& values, Visit&& visit)\n{{\n')
        for s in fields:
            out.append(f'    visit(TSettingField{{"{table}", "{s.column}", "{s.field}", TSettingRule::{s.rule}, {s.clip}}}, '
                       f'values.{s.field});\n')
        out.append('}\n')
    out.append('\n} // namespace hlm\n')
    return ''.join(out)


def setting_def(table, s):
    e = s.edit
    parts = [f'.Column = {cpp_string(s.column)}', f'.Caption = {cpp_string(e["caption"])}',
             f'.Kind = TSettingKind::{e["kind"]}']
    if 'group' in e:
        parts.append(f'.Group = {cpp_string(e["group"])}')
    for key, member in (('min', 'Min'), ('max', 'Max'), ('step', 'Step'), ('decimals', 'Decimals')):
        if key in e:
            parts.append(f'.{member} = {int(e[key])}')
    if 'suffix' in e:
        parts.append(f'.Suffix = {cpp_string(e["suffix"])}')
    if 'items' in e:
        items = ', '.join(f'{{{cpp_string(text)}, {n}}}' for n, text in enumerate(e['items']))
        parts.append(f'.Items = {{{items}}}')
    if 'list' in e:
        parts.append(f'.PickList = {cpp_string(e["list"])}')
    if 'columns' in e:
        parts.append(f'.Columns = {int(e["columns"])}')
    if 'locked' in e:
        parts.append('.LockedItems = {' + ', '.join(str(int(n)) for n in e['locked'].split(',')) + '}')
    if 'empty' in e:
        parts.append(f'.EmptyText = {cpp_string(e["empty"])}')
    if 'short' in e:
        parts.append('.ShortTexts = {' + ', '.join(cpp_string(text) for text in e['short']) + '}')
    if 'hint' in e:
        parts.append(f'.Hint = {cpp_string(e["hint"])}')
    if 'format' in e:
        parts.append(f'.Format = {cpp_string(e["format"])}')
    parts.append(f'.Table = {cpp_string(table)}')
    return 'TSettingDef{' + ', '.join(parts) + '}'


def pages_body(tables):
    pages = {}
    for table, settings in tables:
        for s in settings:
            if s.edit:
                pages.setdefault(s.edit['page'], []).append(setting_def(table, s))
    out = [HEAD, 'return QList<TSettingsPageDef>{\n']
    for page, defs in pages.items():
        out.append(f'    TSettingsPageDef{{{cpp_string(page)}, {{\n')
        for d in defs:
            out.append(f'        {d},\n')
        out.append('    }},\n')
    out.append('};\n')
    return ''.join(out)


def main(argv):
    if len(argv) < 3:
        raise Failure('usage: Settings.py OUT_DIR FILE.tbl...')
    out_dir = argv[1]
    tables = []
    for path in sorted(argv[2:], key=lambda p: os.path.basename(p).lower()):
        table, settings = read_table(path)
        if settings:
            tables.append((table, settings))
    os.makedirs(out_dir, exist_ok=True)
    write_if_changed(os.path.join(out_dir, 'SettingFields.h'), fields_header(tables))
    write_if_changed(os.path.join(out_dir, 'SettingPages.inc'), pages_body(tables))


if __name__ == '__main__':
    try:
        main(sys.argv)
    except Failure as e:
        print(f'Settings.py: {e}', file=sys.stderr)
        sys.exit(1)
