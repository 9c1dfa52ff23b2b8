#!/usr/bin/env python3
"""Generate core/tables/atomic_table.cpp, the element data built into every program.

Inputs (both under data/):
  nist-xray-mass-attenuation-elements.tsv  energy (MeV), mu/rho and mu_en/rho (cm2/g) rows of
                                           Z = 1..92
  nist-elements-table1.tsv                 symbol, name, Z/A, I and density of each element

Usage: tools/gen_atomic_table.py [DATA_DIR [OUTPUT]]
  DATA_DIR defaults to data/ beside this script's folder, OUTPUT to standard output.

Conversions, all exact decimal arithmetic:
  - energy: the MeV decimal moved three places to keV (1.07210E-03 -> 1.0721); the C++ compiler
    then takes the double nearest that decimal, as a user typing it at the console would get;
  - ln E: the natural logarithm of that keV decimal, to 21 significant digits, which the compiler
    rounds to the nearest double;
  - mu/rho: ln of the value rounded to six decimals (7.217 -> 1.976439), computed to 50 digits;
  - mu_en/rho: the value as printed (2.888E+03 -> 2.888e+03), which the compiler takes as the
    nearest double, so that a table energy gives the table's number back;
  - atomic weight: written as the expression Z / (Z/A), folded by the compiler in double.
The interval search of the programs starts from an index: for energies of 1 to 32768 keV, by the
exponent and the first five bits of the mantissa of the double (32 buckets an octave), the last
point at or below the bucket's lowest energy, and for each element the number of points a bucket
holds at most, which the search then passes one by one.
Absorption edges are the energies that stand on two rows; they are named by their order, highest
energy first: K, L1, L2, L3, M1 ... M5, N1 ... (the binding energies of an atom's shells fall in
that order). Any malformed row, out-of-order energy or broken invariant stops the generator.
"""

import decimal
import math
import os
import re
import sys

ELEMENTS = 92
STANDARD_KEV = [
    "1", "1.5", "2", "3", "4", "5", "6", "8", "10", "15", "20", "30", "40", "50", "60", "80",
    "100", "150", "200", "300", "400", "500", "600", "800", "1000", "1250", "1500", "2000",
    "3000", "4000", "5000", "6000", "8000", "10000", "15000", "20000",
]
INDEX_OCTAVES = 15        # 1 to 32768 keV
INDEX_SUBDIVISIONS = 32   # buckets an octave: the first five bits of the mantissa
SHELLS = ["K", "L1", "L2", "L3", "M1", "M2", "M3", "M4", "M5", "N1", "N2", "N3", "N4", "N5"]

ENERGY_RE = re.compile(r"^[1-9]\.[0-9]{5}E[-+][0-9]{2}$")
MU_RE = re.compile(r"^[1-9]\.[0-9]{3}E[-+][0-9]{2}$")
SYMBOL_RE = re.compile(r"^[A-Z][a-z]?$")
NAME_RE = re.compile(r"^[A-Z][a-z]+$")
ZA_RE = re.compile(r"^0\.[0-9]{5}$")
I_RE = re.compile(r"^[0-9]+\.[0-9]$")
DENSITY_RE = re.compile(r"^[1-9]\.[0-9]{3}E[-+][0-9]{2}$")

CTX = decimal.Context(prec=50, rounding=decimal.ROUND_HALF_EVEN)
SIX = decimal.Decimal("0.000001")


def die(where, message):
    sys.exit(f"gen_atomic_table: {where}: {message}")


def rows(path):
    """Yield (line number, fields) for the data rows of a TSV file with # comments and a header."""
    with open(path, encoding="ascii") as f:
        header_seen = False
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.startswith("#"):
                continue
            if not header_seen:
                header_seen = True
                continue
            yield f"{os.path.basename(path)}:{number}", line.split("\t")


def kev_text(mev):
    """Exact decimal text of a MeV value in keV, without exponent or trailing zeros."""
    kev = decimal.Decimal(mev).scaleb(3).normalize(CTX)
    text = format(kev, "f")
    return text if "." in text else text + ".0"


def ln_energy_text(kev):
    """ln of a keV decimal to 21 significant digits."""
    value = decimal.Decimal(kev).ln(CTX)
    if value == 0:
        return "0.0"
    return format(value, ".20e")


def log_text(mu, where):
    """ln(mu) rounded to six decimals, as text."""
    exact = decimal.Decimal(mu).ln(CTX)
    rounded = exact.quantize(SIX, context=CTX)
    # ln of a rational other than 1 is irrational: a value this close to a rounding tie would mean
    # the 50 digits are not enough to decide it.
    if abs(abs(exact - rounded) - SIX / 2) < decimal.Decimal("1e-40"):
        die(where, f"ln({mu}) is too close to a rounding tie")
    text = format(rounded, "f")
    return "0.000000" if text == "-0.000000" else text


def read_elements(path):
    """Z -> (symbol, name, Z/A, I, density) as their decimal texts."""
    table = {}
    for where, fields in rows(path):
        if len(fields) != 6:
            die(where, "expected 6 columns")
        z, symbol, name, za, mean_excitation, density = fields
        if not z.isdigit() or int(z) != len(table) + 1:
            die(where, f"Z {z!r} out of order")
        if not (SYMBOL_RE.match(symbol) and NAME_RE.match(name) and ZA_RE.match(za) and
                I_RE.match(mean_excitation) and DENSITY_RE.match(density)):
            die(where, f"malformed row {fields!r}")
        table[int(z)] = (symbol, name, za, mean_excitation, density)
    if len(table) != ELEMENTS:
        die(path, f"{len(table)} elements instead of {ELEMENTS}")
    return table


def read_points(path, elements):
    """Z -> list of (energy Decimal MeV, keV text, ln mu/rho text, mu_en/rho text)."""
    points = {z: [] for z in range(1, ELEMENTS + 1)}
    last_z = 0
    for where, fields in rows(path):
        if len(fields) != 5:
            die(where, "expected 5 columns")
        z_text, symbol, mev, mu, muen = fields
        if not z_text.isdigit():
            die(where, f"bad Z {z_text!r}")
        z = int(z_text)
        if z not in points or z < last_z or z > last_z + 1:
            die(where, f"Z {z} out of order")
        last_z = z
        if symbol != elements[z][0]:
            die(where, f"symbol {symbol!r} is not that of Z = {z}")
        if not ENERGY_RE.match(mev) or not MU_RE.match(mu) or not MU_RE.match(muen):
            die(where, f"malformed energy, mu/rho or mu_en/rho {mev!r} {mu!r} {muen!r}")
        if decimal.Decimal(muen) > decimal.Decimal(mu):
            die(where, f"mu_en/rho {muen} exceeds mu/rho {mu}")
        energy = decimal.Decimal(mev)
        previous = points[z][-1] if points[z] else None
        if previous is not None:
            if energy < previous[0]:
                die(where, f"energy {mev} decreases")
            if energy == previous[0] and len(points[z]) >= 2 and points[z][-2][0] == energy:
                die(where, f"energy {mev} appears three times")
        points[z].append((energy, kev_text(mev), log_text(mu, where), muen.replace("E", "e")))
    for z, pts in points.items():
        kevs = [p[1] for p in pts]
        if not pts or kevs[0] != "1.0" or kevs[-1] != "20000.0":
            die(path, f"Z = {z} does not run from 1 to 20000 keV")
        if kevs[0] == kevs[1] or kevs[-1] == kevs[-2]:
            die(path, f"Z = {z} has an edge at the end of the table")
        missing = [e for e in STANDARD_KEV if (e if "." in e else e + ".0") not in kevs]
        if missing:
            die(path, f"Z = {z} lacks the standard energies {missing}")
    return points


def edges(pts):
    """The edge energies (keV texts) of one element, highest first, with their shell names."""
    found = [pts[i][1] for i in range(1, len(pts)) if pts[i][0] == pts[i - 1][0]]
    found.reverse()
    if len(found) > len(SHELLS):
        die("edges", f"{len(found)} edges, more shells than named")
    return list(zip(SHELLS, found))


def interval_index(pts):
    """The start of the search for each bucket, and the most steps a bucket needs after it."""
    x = [float(p[1]) for p in pts]  # the doubles of the C++ literals: both round to nearest
    n = len(x)

    def interval(e):  # the last k, 1 <= k <= n - 2, with x[k] <= e (1 if none)
        k = 1
        while k + 1 <= n - 2 and x[k + 1] <= e:
            k += 1
        return k

    starts, steps = [], 0
    for b in range(INDEX_OCTAVES * INDEX_SUBDIVISIONS):
        octave, part = divmod(b, INDEX_SUBDIVISIONS)
        lowest = 2.0 ** octave * (1 + part / INDEX_SUBDIVISIONS)
        highest = math.nextafter(2.0 ** octave * (1 + (part + 1) / INDEX_SUBDIVISIONS), 0)
        starts.append(interval(lowest))
        steps = max(steps, interval(highest) - starts[-1])
    return starts, steps


def array_name(symbol):
    """The point array of an element: underscore, symbol, underscores, four characters (_Fe_)."""
    return ("_" + symbol + "___")[:4]


def emit(points, elements, out):
    w = out.write
    w("// generated by tools/gen_atomic_table.py from data/nist-xray-mass-attenuation-elements.tsv\n")
    w("// and data/nist-elements-table1.tsv; do not edit.\n")
    w("//\n")
    w("// Photon mass attenuation coefficients of the elements H to U, 1 keV to 20 MeV: each point is\n")
    w("// (energy in keV, ln of mu/rho in cm2/g). At an absorption edge the energy appears twice, the\n")
    w("// value below the edge first. Beside each point array (_Fe_) stand mu_en/rho at the same\n")
    w("// energies as printed (_Fe_en, cm2/g) and ln of the energies themselves (_Fe_lnE).\n\n")
    w('#include "atomic_table.h"\n\n')
    w("namespace {\n\n")
    for z in range(1, ELEMENTS + 1):
        name = array_name(elements[z][0])
        w(f"const double {name}[{len(points[z])}][2] = {{\n")
        for _, kev, log, _ in points[z]:
            w(f"    {{{kev}, {log}}},\n")
        w("};\n\n")
        w(f"const double {name}en[{len(points[z])}] = {{\n")
        for _, _, _, muen in points[z]:
            w(f"    {muen},\n")
        w("};\n\n")
        w(f"const double {name}lnE[{len(points[z])}] = {{\n")
        for _, kev, _, _ in points[z]:
            w(f"    {ln_energy_text(kev)},\n")
        w("};\n\n")
    w("}  // namespace\n\n")
    w(f"AtomicEntry AtomicTable[{ELEMENTS}] = {{\n")
    for z in range(1, ELEMENTS + 1):
        symbol, _, za, _, _ = elements[z]
        w(f"    {{{z} / {za}, 0.0, {len(points[z])}, {array_name(symbol)}}},\n")
    w("};\n\n")

    buckets = INDEX_OCTAVES * INDEX_SUBDIVISIONS
    w(f"static_assert(kIndexBuckets == {buckets}, \"the index of tools/gen_atomic_table.py\");\n\n")
    w(f"const IntervalIndex kIntervalIndex[{ELEMENTS}] = {{\n")
    for z in range(1, ELEMENTS + 1):
        starts, steps = interval_index(points[z])
        w(f"    {{{steps}, {{  // {elements[z][0]}\n")
        for i in range(0, buckets, 24):
            w("        " + ", ".join(str(v) for v in starts[i:i + 24]) + ",\n")
        w("    }},\n")
    w("};\n\n")

    all_edges = []
    w(f"const ElementData kElementData[{ELEMENTS}] = {{\n")
    for z in range(1, ELEMENTS + 1):
        symbol, name, za, mean_excitation, density = elements[z]
        mine = edges(points[z])
        a = array_name(symbol)
        w(f'    {{"{symbol}", "{name}", {za}, {mean_excitation}, {density}, {a}lnE, {a}en, '
          f"{len(all_edges)}, {len(mine)}}},\n")
        all_edges += [(z, shell, kev) for shell, kev in mine]
    w("};\n\n")
    w(f"const EdgeData kEdgeData[{len(all_edges)}] = {{\n")
    for z, shell, kev in all_edges:
        w(f'    {{"{shell}", {kev}}},  // {elements[z][0]}\n')
    w("};\n\n")

    w("int AtomicNumber(const char *symbol)\n{\n")
    w("    if (symbol[0] == '\\0' || (symbol[1] != '\\0' && symbol[2] != '\\0'))\n")
    w("        return 0;\n")
    w("    switch (symbol[0] + 256 * symbol[1]) {\n")
    for z in range(1, ELEMENTS + 1):
        symbol = elements[z][0]
        key = f"'{symbol[0]}'" + (f" + 256 * '{symbol[1]}'" if len(symbol) > 1 else "")
        w(f"    case {key}: return {z};\n")
    w("    default: return 0;\n")
    w("    }\n}\n")


def load(data):
    """The element constants and points read from DATA_DIR, checked."""
    elements = read_elements(os.path.join(data, "nist-elements-table1.tsv"))
    points = read_points(os.path.join(data, "nist-xray-mass-attenuation-elements.tsv"), elements)
    return elements, points


def data_dir():
    """The data folder of a generator's command line: its first argument, or data/ beside tools/."""
    here = os.path.dirname(os.path.abspath(__file__))
    return sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data")


def write_output(emit_to):
    """Writes what emit_to(out) writes to the file that a generator's second argument names, or to
    standard output."""
    if len(sys.argv) > 2:
        with open(sys.argv[2], "w", encoding="ascii") as out:
            emit_to(out)
    else:
        emit_to(sys.stdout)


def main():
    elements, points = load(data_dir())
    write_output(lambda out: emit(points, elements, out))


if __name__ == "__main__":
    main()
