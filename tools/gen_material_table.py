#!/usr/bin/env python3
"""Generate core/tables/material_table.cpp, the library of named materials built into every program.

Inputs (under data/): nist-materials.tsv (NIST SRD 126 Table 2), pnnl-15870r2-materials.tsv
(PNNL-15870 Rev. 2), nist-star-materials.tsv (NIST's STAR list), material-keys.tsv (the keys of
the entries that Table 2 does not name), material-aliases.tsv (names users type that no source
lists), and nist-elements-table1.tsv (symbols and atomic weights). tools/material_sources.py says
how the sources are merged.

Usage: tools/gen_material_table.py [DATA_DIR [OUTPUT]]
  DATA_DIR defaults to data/ beside this script's folder, OUTPUT to standard output.

Each entry is written with its key, name, source (report and number), density and mass
fractions, and its aliases. Table 2's fractions and densities are written as its decimals (the
programs normalise the fractions); the other sources' fractions, normalised, to 17 significant
digits. The lookup index lists every key, name and alias in the form lookups compare (lower case,
without blanks, "-", "_", "," and parentheses), sorted, each with its entry and its rank: a key
before a name, a name before an alias of ours, ours before a source's. The generator stops on a
malformed row, an entry without a key, a key given twice, an alias of ours naming no entry, and
any key, name or alias that would hide an element's symbol or name.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import material_sources as ms  # noqa: E402

KEY, NAME, OUR_ALIAS, SOURCE_ALIAS = range(4)


def die(message):
    sys.exit(f"gen_material_table: {message}")


def assign_keys(entries, data):
    keys = {}
    for where, fields in ms.elements_table.rows(os.path.join(data, "material-keys.tsv")):
        if len(fields) != 3 or not ms.KEY_RE.match(fields[2]):
            die(f"{where}: bad row {fields!r}")
        keys[(fields[0], fields[1])] = fields[2]
    for e in entries:
        if e.key is None:
            e.key = keys.get((e.source, e.number))
            if e.key is None:
                die(f"no key for {e.reference()} {e.name}: run tools/derive_material_keys.py")
    seen = set()
    for e in entries:
        if e.key in seen:
            die(f"key {e.key} given twice")
        seen.add(e.key)


def our_aliases(entries, data):
    """{entry key: [alias]} of material-aliases.tsv."""
    by_key = {e.key: e for e in entries}
    aliases = {}
    for where, fields in ms.elements_table.rows(os.path.join(data, "material-aliases.tsv")):
        if len(fields) != 2 or fields[0] not in by_key or not fields[1]:
            die(f"{where}: bad row or unknown key {fields!r}")
        aliases.setdefault(fields[0], []).append(fields[1])
    return aliases


def c_string(text):
    out = []
    for byte in text.encode("utf-8"):
        if byte in (0x22, 0x5C):
            out.append("\\" + chr(byte))
        elif 0x20 <= byte < 0x7F:
            out.append(chr(byte))
        else:
            out.append(f"\\{byte:03o}")
    return '"' + "".join(out) + '"'


def fraction_text(entry, fraction):
    if entry.source == ms.TABLE2:
        return str(fraction)
    total = sum(f for _, f in entry.fractions)
    return format(float(fraction / total), ".17g")


def build_index(entries, ours, element_names, element_symbols):
    """Sorted (normalized text, rank, entry index, text as given)."""
    index = []
    for i, e in enumerate(entries):
        texts = [(KEY, e.key), (NAME, e.name)] + [(OUR_ALIAS, a) for a in ours.get(e.key, [])] + \
                [(SOURCE_ALIAS, a) for a in e.aliases]
        seen = set()
        for rank, text in texts:
            n = ms.normalized(text)
            if not n or (n, text) in seen:
                continue
            seen.add((n, text))
            if n in element_names or n in element_symbols:
                die(f"{text!r} of {e.key} would hide an element")
            index.append((n, rank, i, text))
    index.sort(key=lambda r: (r[0].encode("utf-8"), r[1], r[2]))
    return index


def drop_shadowed_aliases(entries, ours):
    """A source's alias that another entry holds as its key, its name or an alias of ours names
    that entry, not this one: it is left out, so that every text an entry lists resolves to it.
    Returns the (key, alias) pairs left out."""
    holders = {}
    for i, e in enumerate(entries):
        for text in [e.key, e.name] + ours.get(e.key, []):
            holders.setdefault(ms.normalized(text), set()).add(i)
    for n, held in holders.items():
        if len(held) > 1:
            die(f"{n!r} is the key, name or our alias of several entries: "
                f"{', '.join(entries[i].key for i in sorted(held))}")
    dropped = []
    for i, e in enumerate(entries):
        kept = []
        for alias in e.aliases:
            if holders.get(ms.normalized(alias), {i}) - {i}:
                dropped.append((e.key, alias))
            else:
                kept.append(alias)
        e.aliases = kept
    return dropped


def emit(entries, ours, index, out):
    w = out.write
    w("// generated by tools/gen_material_table.py from data/nist-materials.tsv,\n")
    w("// data/pnnl-15870r2-materials.tsv, data/nist-star-materials.tsv, data/material-keys.tsv and\n")
    w("// data/material-aliases.tsv; do not edit.\n")
    w("//\n")
    w("// The named materials: NIST SRD 126 Table 2, then PNNL-15870 Rev. 2, then NIST's STAR list, one\n")
    w("// entry for each material, with the mass fraction of each element by atomic number; and the\n")
    w("// index of their keys, names and aliases in the form lookups compare.\n\n")
    w('#include "material_table.h"\n\n')
    w("namespace {\n\n")
    for i, e in enumerate(entries):
        w(f"const MaterialPart kParts{i}[{len(e.fractions)}] = {{")
        w(", ".join(f"{{{z}, {fraction_text(e, f)}}}" for z, f in e.fractions))
        w("};\n")
    w("\n")
    for i, e in enumerate(entries):
        aliases = ours.get(e.key, []) + [a for a in e.aliases if a not in ours.get(e.key, [])]
        if aliases:
            w(f"const char *const kAliases{i}[{len(aliases)}] = {{" + ", ".join(c_string(a) for a in aliases) + "};\n")
    w("\n}  // namespace\n\n")
    w(f"const MaterialData kMaterialData[{len(entries)}] = {{\n")
    for i, e in enumerate(entries):
        aliases = ours.get(e.key, []) + [a for a in e.aliases if a not in ours.get(e.key, [])]
        w(f"    {{{c_string(e.key)}, {c_string(e.name)}, {c_string(e.reference())}, {e.density}, "
          f"{len(e.fractions)}, kParts{i}, {len(aliases)}, {f'kAliases{i}' if aliases else 'nullptr'}}},\n")
    w("};\n\n")
    w(f"const int kMaterialCount = {len(entries)};\n\n")
    w(f"const MaterialName kMaterialNames[{len(index)}] = {{\n")
    for n, rank, i, text in index:
        w(f"    {{{c_string(n)}, {c_string(text)}, {i}, {rank}}},\n")
    w("};\n\n")
    w(f"const int kMaterialNameCount = {len(index)};\n")


def main():
    data = ms.elements_table.data_dir()
    entries, _ = ms.load(data)
    assign_keys(entries, data)
    ours = our_aliases(entries, data)
    drop_shadowed_aliases(entries, ours)
    symbols, _, names = ms.load_elements(data)
    index = build_index(entries, ours, set(names), {s.lower() for s in symbols})
    ms.elements_table.write_output(lambda out: emit(entries, ours, index, out))


if __name__ == "__main__":
    main()
