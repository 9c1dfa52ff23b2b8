#!/usr/bin/env python3
"""What the material library holds of each source, what it left out, which materials two sources
hold (and whose compositions differ by more than 1e-3), and its aliases.

Usage: tools/material_report.py [DATA_DIR]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_material_table as gen  # noqa: E402
import material_sources as ms  # noqa: E402


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data")
    entries, report = ms.load(data)
    gen.assign_keys(entries, data)
    ours = gen.our_aliases(entries, data)
    dropped = gen.drop_shadowed_aliases(entries, ours)
    print(f"{len(entries)} entries")
    for source in (ms.TABLE2, ms.PNNL, ms.STAR):
        own = [e for e in entries if e.source == source]
        merged = sum(1 for e in entries for m in e.merged if m.source == source)
        aliases = sum(len(e.aliases) for e in own)
        print(f"  {source}: {len(own)} entries of its own, {merged} more merged into another source's; "
              f"{aliases} aliases of the sources on its entries")
    print(f"  aliases of ours: {sum(len(v) for v in ours.values())}")
    print(f"aliases of the sources left out, as another entry's key, name or alias of ours: {len(dropped)}: " +
          ", ".join(f"{alias!r} of {key}" for key, alias in dropped))
    print(f"left out of PNNL-15870: {len(report['pnnl_beyond'])} with elements beyond uranium: " +
          ", ".join(f"{n} {name}" for n, name in report['pnnl_beyond']))
    print(f"left out of PNNL-15870: {len(report['pnnl_plain_elements'])} plain elements under their own names: " +
          ", ".join(name for _, name in report['pnnl_plain_elements']))
    print(f"left out of the STAR list: {len(report['star_left_out'])} elements (numbers 1 to 98, but carbon)")
    print("materials held by two sources whose compositions differ by more than 1e-3:")
    for e in entries:
        for m in e.merged:
            d = ms.composition_difference(e, m)
            if d > 0.001:
                print(f"  {e.key} ({e.reference()}) and {m.reference()} {m.name}: {float(d):.2e}")


if __name__ == "__main__":
    main()
