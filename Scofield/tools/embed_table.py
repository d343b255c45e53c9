#!/usr/bin/env python3
"""Turns data/scofield.csv into the C++ source of the built-in table, or into the SQL that
fills the program database's table "Scofield" with the same rows in the same order.

usage: embed_table.py cpp|sql scofield.csv OUTPUT
"""
import csv
import sys


def read_rows(source):
    with open(source, newline="") as f:
        rows = list(csv.DictReader(line for line in f if not line.startswith("#")))
    for i, r in enumerate(rows):
        if int(r["Row"]) != i:
            sys.exit("%s: row %s out of order" % (source, r["Row"]))
    return rows


def cpp_text(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def sql_text(text):
    return "'" + text.replace("'", "''") + "'"


def as_cpp(rows):
    # Plain rows in a constant array, copied into the table once: a braced list of the table's own
    # rows would construct 2,500 strings in one function, which takes the compilers minutes.
    out = ['// Made by embed_table.py from scofield.csv; do not edit.', '#include "xsectacore/ScBuiltinTable.h"', '',
           '#include <iterator>', '', 'namespace {', 'struct Row {', '  const char* line;', '  int atomic;',
           '  double energy, crossSection, lbe, ube;', '  const char* symbol;', '  const char* element;',
           '  int principal;', '};', '', 'constexpr Row kRows[] = {']
    for r in rows:
        out.append('    {%s, %s, %s, %s, %s, %s, %s, %s, %s},' % (
            cpp_text(r["Element"]), r["Atomic"], r["TipicalEv"], r["CrossSec"], r["Lbe"], r["Ube"],
            cpp_text(r["Symol"]), cpp_text(r["Name"]), r["Principle"]))
    return out + ['};', '}  // namespace', '',
                  'const TScEntries& ScBuiltinTable() {', '  static const TScEntries table = [] {',
                  '    TScEntries rows;', '    rows.reserve(std::size(kRows));',
                  '    for (const Row& r : kRows)',
                  '      rows.push_back({r.line, r.atomic, r.energy, r.crossSection, r.lbe, r.ube, r.symbol, '
                  'r.element, r.principal, static_cast<int>(rows.size())});',
                  '    return rows;', '  }();', '  return table;', '}', '']


def as_sql(rows):
    out = ['-- Made by embed_table.py from scofield.csv; do not edit. Rows in table order.']
    for r in rows:
        out.append('INSERT INTO Scofield (Element, Atomic, TipicalEv, CrossSec, Lbe, Ube, Symol, Name, Principle) '
                   'VALUES (%s, %s, %s, %s, %s, %s, %s, %s, %s);' % (
                       sql_text(r["Element"]), r["Atomic"], r["TipicalEv"], r["CrossSec"], r["Lbe"], r["Ube"],
                       sql_text(r["Symol"]), sql_text(r["Name"]), "True" if r["Principle"] == "1" else "False"))
    return out + ['']


def main(kind, source, target):
    rows = read_rows(source)
    text = {"cpp": as_cpp, "sql": as_sql}[kind](rows)
    with open(target, "w") as f:
        f.write("\n".join(text))


if __name__ == "__main__":
    main(*sys.argv[1:4])
