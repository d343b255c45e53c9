#!/usr/bin/env python3
"""Turns data/scofield.csv into the C++ source of the built-in table.

usage: embed_table.py scofield.csv ScBuiltinTable.cpp
"""
import csv
import sys


def quoted(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def main(source, target):
    with open(source, newline="") as f:
        rows = list(csv.DictReader(line for line in f if not line.startswith("#")))
    out = ['// Made by embed_table.py from scofield.csv; do not edit.', '#include "ScBuiltinTable.h"', '',
           'const TScEntries& ScBuiltinTable() {', '  static const TScEntries table{']
    for i, r in enumerate(rows):
        if int(r["Row"]) != i:
            sys.exit("%s: row %s out of order" % (source, r["Row"]))
        out.append('      {%s, %s, %s, %s, %s, %s, %s, %s, %s, %d},' % (
            quoted(r["Element"]), r["Atomic"], r["TipicalEv"], r["CrossSec"], r["Lbe"], r["Ube"],
            quoted(r["Symol"]), quoted(r["Name"]), r["Principle"], i))
    out += ['  };', '  return table;', '}', '']
    with open(target, "w") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
