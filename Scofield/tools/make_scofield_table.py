#!/usr/bin/python3
"""Writes the built-in Scofield cross-section table as CSV on standard output.

Sources (Debian package python3-xraylib; the version used is written into the output):
- cross-sections: xraylib's CS_Photo_Partial, Scofield's calculated Hartree-Slater subshell
  photoionisation cross-sections, at Al K-alpha (1486.6 eV), in cm2/g; times the atomic weight
  they are per atom, divided by the value of C 1s. A doublet component is its subshell's value,
  a combined row the sum of its components; Auger rows carry 0.
- binding energies: xraylib's EdgeEnergy of the subshell; a combined row takes the energy of
  its stronger component (the higher j). Auger rows are placed on the binding-energy scale
  (1486.6 eV less the kinetic energy), the kinetic energy estimated from the edge energies of
  the transition's three levels, the two final holes taken halfway to the next element (Z+1).
- windows: Auger rows +-6 eV, but +-8 eV for the six of lowest kinetic energy, which are the
  broadest; the strongest single lines +-5 eV; other single lines open
  towards higher binding energy, where chemical shifts lie (-3/+7 eV, -2/+8 eV below 30 eV);
  a combined row spans the windows of both its components.
- a few energies and windows adjusted by hand, each with its reason (line_names.py);
- the rows printed in full in the table's description stand as printed.

Usage: /usr/bin/python3 Scofield/tools/make_scofield_table.py > Scofield/data/scofield.csv
"""
import csv
import sys

import xraylib

from line_names import (ELEMENT_NAMES, ENERGY_OVERRIDES, LINE_NAMES, PRINCIPAL_LINES, PRINTED_ROWS,
                        WINDOW_OVERRIDES)

PHOTON_KEV = 1.4866
PHOTON_EV = 1486.6
STRONG_SINGLE_LINES = 212  # rows with a symmetric +-5 eV window, printed ones included
BROAD_AUGER_LINES = 6  # Auger rows with a +-8 eV window

COMPONENTS = {
    "1s": ["K"], "2s": ["L1"], "2p1": ["L2"], "2p3": ["L3"], "2p": ["L2", "L3"],
    "3s": ["M1"], "3p1": ["M2"], "3p3": ["M3"], "3p": ["M2", "M3"],
    "3d3": ["M4"], "3d5": ["M5"], "3d": ["M4", "M5"],
    "4s": ["N1"], "4p1": ["N2"], "4p3": ["N3"], "4p": ["N2", "N3"],
    "4d3": ["N4"], "4d5": ["N5"], "4d": ["N4", "N5"], "4f5": ["N6"], "4f7": ["N7"], "4f": ["N6", "N7"],
    "5s": ["O1"], "5p1": ["O2"], "5p3": ["O3"], "5p": ["O2", "O3"],
    "5d3": ["O4"], "5d5": ["O5"], "5d": ["O4", "O5"],
    "6s": ["P1"], "6p1": ["P2"], "6p3": ["P3"], "6p": ["P2", "P3"],
}

# Auger transitions (core hole, two final holes) in order of strength; a final hole named by
# its deeper subshell of a doublet stands for the doublet.
AUGER_SERIES = [
    [("K", "L3", "L3"), ("K", "L1", "L3"), ("K", "L1", "L1")],
    [("L3", "M5", "M5"), ("L2", "M5", "M5"), ("L3", "M3", "M5"), ("L2", "M3", "M5"), ("L3", "M3", "M3"),
     ("L3", "M1", "M5")],
    [("M5", "N5", "N5"), ("M4", "N5", "N5"), ("M5", "N3", "N5"), ("M4", "N3", "N5")],
]

# Subshells the package has no value for: empty in the ground state (cross-section 0, a
# shallow energy) or taken as the mean of the two neighbouring elements.
EMPTY_SUBSHELLS = {("Ca", "3d"): 1.0, ("Cd", "5p"): None}
NEIGHBOUR_MEAN = {("Eu", "4f"), ("Os", "5d")}


def shell(name):
    return getattr(xraylib, name + "_SHELL")


def edge_ev(z, name):
    try:
        return xraylib.EdgeEnergy(z, shell(name)) * 1000.0
    except ValueError:
        return 0.0


def per_atom(z, name):
    try:
        return xraylib.CS_Photo_Partial(z, shell(name), PHOTON_KEV) * xraylib.AtomicWeight(z)
    except ValueError:
        return 0.0


C1S = per_atom(6, "K")


def subshell_values(z, symbol, level):
    """Cross-section relative to C 1s and energy of each component of a line."""
    names = COMPONENTS[level]
    if (symbol, level) in NEIGHBOUR_MEAN:
        below = subshell_values(z - 1, None, level)
        above = subshell_values(z + 1, None, level)
        return [((b[0] + a[0]) / 2, (b[1] + a[1]) / 2) for b, a in zip(below, above)]
    if (symbol, level) in EMPTY_SUBSHELLS:
        energy = EMPTY_SUBSHELLS[(symbol, level)] or edge_ev(z, names[-1])
        return [(0.0, energy) for _ in names]
    return [(per_atom(z, n) / C1S, ENERGY_OVERRIDES.get((symbol, n)) or edge_ev(z, n)) for n in names]


def auger_energies(z, count):
    """Binding-energy-scale positions of the element's `count` strongest Auger lines."""
    found = []
    for series in AUGER_SERIES:
        core = edge_ev(z, series[0][0])
        if core <= 0 or core >= PHOTON_EV:
            continue
        for hole, a, b in series:
            levels = [edge_ev(z, hole), edge_ev(z, a), edge_ev(z, b), edge_ev(z + 1, a), edge_ev(z + 1, b)]
            kinetic = levels[0] - (levels[1] + levels[3]) / 2 - (levels[2] + levels[4]) / 2
            if 20 < kinetic < PHOTON_EV and min(levels) > 0:
                found.append(round(PHOTON_EV - kinetic))
    if len(found) < count:
        sys.exit("too few Auger lines for Z=%d" % z)
    return found[:count]


def rounded(value, digits):
    return float("%.*g" % (digits, value))


def make_rows():
    rows = []
    auger_seen = {}
    for index, line in enumerate(LINE_NAMES):
        symbol, level = line.split(" ")
        z = xraylib.SymbolToAtomicNumber(symbol)
        row = {"line": line, "atomic": z, "symbol": symbol, "element": ELEMENT_NAMES[z],
               "principal": 0, "kind": "single"}
        if level == "a":
            nth = auger_seen.get(symbol, 0)
            auger_seen[symbol] = nth + 1
            count = sum(1 for n in LINE_NAMES if n == line)
            energy = auger_energies(z, count)[nth]
            row.update(energy=energy, crosssec=0.0, kind="auger")
        else:
            parts = subshell_values(z, symbol, level)
            row["crosssec"] = rounded(sum(p[0] for p in parts), 4)
            row["energy"] = round(parts[-1][1], 2)
            if len(parts) > 1:
                row["kind"] = "combined"
                row["component_energies"] = [p[1] for p in parts]
        rows.append(row)
    return rows


def single_window(row, symmetric):
    e = row["energy"]
    if symmetric:
        return e - 5, e + 5
    if e < 30:
        return max(e - 2, 0.0), e + 8
    return e - 3, e + 7


def assign_windows(rows):
    printed = set(PRINTED_ROWS)
    symmetric_printed = sum(1 for i in printed if PRINTED_ROWS[i][4] == PRINTED_ROWS[i][2] - 5
                            and PRINTED_ROWS[i][5] == PRINTED_ROWS[i][2] + 5)
    singles = [i for i, r in enumerate(rows) if r["kind"] == "single" and i not in printed]
    singles.sort(key=lambda i: (-rows[i]["crosssec"], i))
    strong = set(singles[:STRONG_SINGLE_LINES - symmetric_printed])
    augers = [i for i, r in enumerate(rows) if r["kind"] == "auger" and i not in printed]
    augers.sort(key=lambda i: (-rows[i]["energy"], i))
    broad = set(augers[:BROAD_AUGER_LINES])
    for i, row in enumerate(rows):
        if row["kind"] == "auger":
            half = 8 if i in broad else 6
            row["lbe"], row["ube"] = row["energy"] - half, row["energy"] + half
        elif row["kind"] == "single":
            row["lbe"], row["ube"] = single_window(row, i in strong)
        elif row["kind"] == "combined":
            windows = [single_window({"energy": e}, False) for e in row["component_energies"]]
            row["lbe"] = min(w[0] for w in windows)
            row["ube"] = max(w[1] for w in windows)
        if row["line"] in WINDOW_OVERRIDES:
            row["lbe"], row["ube"] = WINDOW_OVERRIDES[row["line"]]


def apply_printed(rows):
    for i, (line, atomic, energy, crosssec, lbe, ube, symbol, element, principal) in PRINTED_ROWS.items():
        assert rows[i]["line"] == line, (i, line)
        rows[i].update(atomic=atomic, energy=energy, crosssec=crosssec, lbe=lbe, ube=ube, symbol=symbol,
                       element=element, principal=principal)


def mark_principal(rows):
    first = {}
    for i, row in enumerate(rows):
        first.setdefault(row["line"], i)
    for line in PRINCIPAL_LINES:
        rows[first[line]]["principal"] = 1


def number(value):
    return "%g" % round(value, 4)


def main():
    rows = make_rows()
    assign_windows(rows)
    mark_principal(rows)
    apply_printed(rows)
    out = sys.stdout
    out.write("# Built-in Scofield cross-section table, made by Scofield/tools/make_scofield_table.py\n")
    out.write("# from xraylib %s (Debian python3-xraylib); cross-sections relative to C 1s at 1486.6 eV.\n"
              % xraylib.__version__)
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(["Row", "Element", "Atomic", "TipicalEv", "CrossSec", "Lbe", "Ube", "Symol", "Name", "Principle"])
    for i, r in enumerate(rows):
        writer.writerow([i, r["line"], r["atomic"], number(r["energy"]), "%.4g" % r["crosssec"], number(r["lbe"]),
                         number(r["ube"]), r["symbol"], r["element"], r["principal"]])


if __name__ == "__main__":
    main()
