#!/usr/bin/env python3
"""Generate core/tables/nuclide_table.cpp: the nuclides of LNHB's Nucleide-Lara library with their
photon lines, and the dose conversion coefficients per photon fluence of ICRP 74 (H*(10)) and ICRP
116 (effective dose, six geometries).

Input: data/lnhb-lara-nuclides.tsv, data/lnhb-lara-emissions.tsv, data/nuclide-isomer-branching.tsv,
data/nuclide-missing-daughters.tsv, data/nuclide-beta-energies.tsv, data/icrp74-hstar10-photons.tsv and
data/icrp116-effective-dose-photons.tsv.

Usage: tools/gen_nuclide_table.py [DATA_DIR [OUTPUT]]
  DATA_DIR defaults to data/ beside this script's folder, OUTPUT to standard output.

Each nuclide keeps its key, element, Z, half-life (s, and as printed), daughters, the nuclides it
is given in equilibrium with and its evaluation; of its emissions the photons only (gamma rays,
annihilation photons, X-rays), intensities moved from per 100 decays to per decay as decimals,
in order of energy; alpha lines are left out, and so are X-rays of an element that the nuclide's
decay cannot reach (neither its own, a daughter's, nor that of a nuclide it is given in equilibrium
with): Am-242's file listed the X-rays of its whole chain (U, Pa, Th, Ra, Rn, Po, Bi, Pb, Tl), 90
lines, 2.75 photons per decay, which the mend of its gamma lines left in. Dose coefficients keep their values, energies moved
from MeV to keV. The generator stops on a malformed row, a line of an unknown nuclide or of an
unknown kind, a nuclide given twice, and dose energies out of order.
"""

import decimal
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_atomic_table as elements_table  # noqa: E402

NUMBER_RE = re.compile(r"^[0-9]+(\.[0-9]*)?([Ee][-+]?[0-9]+)?$")
KEY_RE = re.compile(r"^[A-Z][a-z]?-[0-9]+(m|D)?$")
PHOTONS = re.compile(r"^(g|g511|XKa1|XKa2|XK'b1|XK'b2|XL[a-z]?)$")
ALPHAS = ("a", "a*")


def die(message):
    sys.exit(f"gen_nuclide_table: {message}")


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def number(text, where):
    if not NUMBER_RE.match(text):
        die(f"{where}: malformed number {text!r}")
    return text


def per_decay(percent):
    """Per 100 decays as a decimal per decay, exactly."""
    value = decimal.Decimal(percent).scaleb(-2)
    text = format(value.normalize(), "f") if value != 0 else "0"
    return text if "." in text or "e" in text.lower() else text + ".0"


def load_nuclides(data):
    nuclides = {}
    for where, fields in elements_table.rows(os.path.join(data, "lnhb-lara-nuclides.tsv")):
        if len(fields) != 9:
            die(f"{where}: expected 9 columns")
        key, element, z, half_life, _, printed, daughters, equilibrium, reference = fields
        if not KEY_RE.match(key) or not z.isdigit():
            die(f"{where}: malformed key or Z {key!r} {z!r}")
        if key in nuclides:
            die(f"{where}: {key} given twice")
        nuclides[key] = dict(element=element, z=int(z), half_life=number(half_life, where), printed=printed,
                             daughters=daughters, equilibrium=equilibrium, reference=reference, lines=[])
    for where, fields in elements_table.rows(os.path.join(data, "lnhb-lara-emissions.tsv")):
        if len(fields) != 7:
            die(f"{where}: expected 7 columns")
        key, energy, _, intensity, _, kind, origin = fields
        if key not in nuclides:
            die(f"{where}: unknown nuclide {key}")
        if kind in ALPHAS:
            continue
        if not PHOTONS.match(kind):
            die(f"{where}: unknown kind {kind!r}")
        nuclides[key]["lines"].append((decimal.Decimal(number(energy, where)), energy, per_decay(number(intensity, where)),
                                       kind, origin))
    for key, n in nuclides.items():
        reached = {symbol(key), ""} | {symbol(t) for t in n["daughters"].split() if KEY_RE.match(t)}
        reached |= {symbol(t) for t in n["equilibrium"].split()}
        n["lines"] = [line for line in n["lines"] if not line[3].startswith("X") or symbol(line[4]) in reached]
        n["lines"].sort(key=lambda line: line[0])
    return nuclides


def symbol(name):
    """The element's symbol of a nuclide or element name: "Ba" of "Ba-137" and of "Ba"."""
    return name.split("-")[0]


def load_isomers(data, nuclides):
    rows = []
    for where, fields in elements_table.rows(os.path.join(data, "nuclide-isomer-branching.tsv")):
        if len(fields) != 4:
            die(f"{where}: expected 4 columns")
        parent, isomer, share, how = fields
        if parent not in nuclides or (isomer not in nuclides and share):
            die(f"{where}: unknown nuclide {parent}, or a share for {isomer}, which the data lack")
        if share and not (NUMBER_RE.match(share) and float(share) <= 1):
            die(f"{where}: a share is a fraction from 0 to 1, or empty")
        rows.append((parent, isomer, share if share else "-1", how))
    return rows


def load_keyed(data, name, columns, nuclides, missing):
    """The rows of a file of nuclides' facts, its key first: keys of nuclides the library lacks
    (missing) or has, each number checked."""
    rows = []
    for where, fields in elements_table.rows(os.path.join(data, name)):
        if len(fields) != columns:
            die(f"{where}: expected {columns} columns")
        key = fields[0]
        if not KEY_RE.match(key) or (key in nuclides) == missing:
            die(f"{where}: {key} is {'in' if missing else 'not in'} the library")
        number(fields[1], where)
        rows.append(tuple(fields))
    return rows


def load_missing(data, nuclides):
    """The radioactive daughters the library lacks: (key, half-life in s, as printed)."""
    return load_keyed(data, "nuclide-missing-daughters.tsv", 3, nuclides, True)


def load_betas(data, nuclides):
    """The mean beta energy per decay (keV) of the nuclides whose bremsstrahlung can matter."""
    return load_keyed(data, "nuclide-beta-energies.tsv", 2, nuclides, False)


def load_dose(path, columns):
    """The energies (keV) and each column's values, with the columns' names from the header:
    the geometry before "_pSv_cm2" (AP, PA, ...), or the file's one quantity."""
    with open(path, encoding="utf-8") as f:
        header = next(line for line in f if line.strip() and not line.startswith("#")).split()
    if len(header) != columns + 1 or not all(h.endswith("_pSv_cm2") for h in header[1:]):
        die(f"{path}: expected a header of energy_MeV and {columns} columns in pSv_cm2")
    names = [h[: -len("_pSv_cm2")] for h in header[1:]]
    energies, values = [], [[] for _ in range(columns)]
    for where, fields in elements_table.rows(path):
        if len(fields) != columns + 1:
            die(f"{where}: expected {columns + 1} columns")
        kev = decimal.Decimal(number(fields[0], where)).scaleb(3)
        if energies and kev <= energies[-1]:
            die(f"{where}: energy out of order")
        energies.append(kev)
        for i in range(columns):
            values[i].append(number(fields[i + 1], where))
    return [format(e.normalize(), "f") for e in energies], values, names


def emit(nuclides, isomers, missing, betas, hstar, effective, out):
    w = out.write
    w("// generated by tools/gen_nuclide_table.py from data/lnhb-lara-nuclides.tsv,\n")
    w("// data/lnhb-lara-emissions.tsv, data/nuclide-isomer-branching.tsv, data/nuclide-missing-daughters.tsv,\n")
    w("// data/nuclide-beta-energies.tsv, data/icrp74-hstar10-photons.tsv and\n")
    w("// data/icrp116-effective-dose-photons.tsv; do not edit.\n\n")
    w('#include "nuclide_table.h"\n\n')
    w("namespace {\n\n")
    keys = sorted(nuclides)
    for i, key in enumerate(keys):
        lines = nuclides[key]["lines"]
        if lines:
            w(f"const NuclideLineData kLines{i}[{len(lines)}] = {{\n")
            for _, energy, yield_, kind, origin in lines:
                w(f"    {{{energy}, {yield_}, {c_string(kind)}, {c_string(origin)}}},\n")
            w("};\n")
    w("\n}  // namespace\n\n")
    w(f"const NuclideData kNuclideData[{len(keys)}] = {{\n")
    for i, key in enumerate(keys):
        n = nuclides[key]
        lines = f"kLines{i}" if n["lines"] else "nullptr"
        w(f"    {{{c_string(key)}, {c_string(n['element'])}, {n['z']}, {n['half_life']}, {c_string(n['printed'])},\n")
        w(f"     {c_string(n['daughters'])}, {c_string(n['equilibrium'])}, {c_string(n['reference'])}, "
          f"{len(n['lines'])}, {lines}}},\n")
    w("};\n\n")
    w(f"const int kNuclideCount = {len(keys)};\n\n")
    w(f"const IsomerBranchData kIsomerBranches[{len(isomers)}] = {{\n")
    for parent, isomer, share, how in isomers:
        w(f"    {{{c_string(parent)}, {c_string(isomer)}, {share}, {c_string(how)}}},\n")
    w("};\n")
    w(f"const int kIsomerBranchCount = {len(isomers)};\n\n")
    w(f"const MissingNuclideData kMissingNuclides[{len(missing)}] = {{\n")
    for key, half_life, printed in missing:
        w(f"    {{{c_string(key)}, {half_life}, {c_string(printed)}}},\n")
    w("};\n")
    w(f"const int kMissingNuclideCount = {len(missing)};\n\n")
    w(f"const BetaEmitterData kBetaEmitters[{len(betas)}] = {{\n")
    for key, energy in betas:
        w(f"    {{{c_string(key)}, {energy}}},\n")
    w("};\n")
    w(f"const int kBetaEmitterCount = {len(betas)};\n\n")
    # The dose coefficients per fluence, each table by the name of its quantity.
    tables = []
    w("namespace {\n\n")
    for prefix, (energies, values, names), quantity, array in (
            ("Hstar10", hstar, lambda name: "hstar10", lambda name: "kHstar10PerFluence"),
            ("Effective", effective, lambda name: "effective-" + name, lambda name: "kEffective" + name)):
        w(f"const double k{prefix}Energies[{len(energies)}] = {{{', '.join(energies)}}};\n")
        for name, column in zip(names, values):
            w(f"const double {array(name)}[{len(energies)}] = {{{', '.join(column)}}};\n")
            tables.append((quantity(name), len(energies), f"k{prefix}Energies", array(name)))
        w("\n")
    w("}  // namespace\n\n")
    w(f"const DoseTableData kDoseTables[{len(tables)}] = {{\n")
    for name, count, energies, values in tables:
        w(f"    {{{c_string(name)}, {count}, {energies}, {values}}},\n")
    w("};\n")
    w(f"const int kDoseTableCount = {len(tables)};\n")


def main():
    data = elements_table.data_dir()
    nuclides = load_nuclides(data)
    isomers = load_isomers(data, nuclides)
    missing = load_missing(data, nuclides)
    betas = load_betas(data, nuclides)
    hstar = load_dose(os.path.join(data, "icrp74-hstar10-photons.tsv"), 1)
    effective = load_dose(os.path.join(data, "icrp116-effective-dose-photons.tsv"), 6)
    elements_table.write_output(lambda out: emit(nuclides, isomers, missing, betas, hstar, effective, out))


if __name__ == "__main__":
    main()
