#!/usr/bin/env python3
"""Names the entries of the material library that have no key of their own, once: writes
data/material-keys.tsv (source, number, key). The keys are the lower-case words of the name joined
by "-" ("Steel, Stainless 304" -> steel-stainless-304); a key that another entry or an element's
name or symbol already has gets the source's number after it. Run it again only for new entries:
the file is data, and a key, once given, is not changed.

Usage: tools/derive_material_keys.py [DATA_DIR]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import material_sources as ms  # noqa: E402


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data")
    entries, _ = ms.load(data)
    symbols, _, names = ms.load_elements(data)
    taken = {e.key for e in entries if e.key} | set(names) | {s.lower() for s in symbols}
    path = os.path.join(data, "material-keys.tsv")
    known = {}
    if os.path.exists(path):
        for _, fields in ms.elements_table.rows(path):
            known[(fields[0], fields[1])] = fields[2]
    taken |= set(known.values())
    rows = []
    for e in entries:
        if e.key:
            continue
        key = known.get((e.source, e.number))
        if key is None:
            key = ms.derive_key(e.name)
            if key in taken:
                key = f"{key}-{e.number}"
            if key in taken:
                sys.exit(f"derive_material_keys: no free key for {e.reference()} {e.name}")
            taken.add(key)
        rows.append((e.source, e.number, key))
    with open(path, "w", encoding="utf-8") as out:
        out.write("# The keys of the material library's entries from PNNL-15870 Rev. 2 and NIST's STAR list,\n"
                  "# derived once from their names by tools/derive_material_keys.py and kept from then on.\n"
                  "# (The entries of NIST SRD 126 Table 2 keep that table's own keys.)\n"
                  "# Columns: source; the source's number; key.\n")
        out.write("source\tnumber\tkey\n")
        for row in rows:
            out.write("\t".join(row) + "\n")
    print(f"derive_material_keys: {len(rows)} keys in {path}")


if __name__ == "__main__":
    main()
