#!/usr/bin/env python3
"""Write examples/spectrum-kramers-w-80kv.txt: the bremsstrahlung spectrum of a tungsten-anode
X-ray tube at 80 kV by Kramers' law, unfiltered, as lines "ENERGY WEIGHT".

Usage: tools/make_kramers_spectrum.py [DATA_DIR [OUTPUT]]
  (DATA_DIR, taken as the other generators take it, is not read: the spectrum is a formula.)

Kramers' law (H. A. Kramers, Phil. Mag. 46, 836 (1923)): the photon fluence per unit energy of a
thick target is proportional to Z (E0 - E) / E up to the tube voltage E0. It has no characteristic
lines (tungsten's K lines at 57-69 keV) and no self-absorption in the anode, and its low energies
are unfiltered: put the tube's filtration in front of it (attcalc -L '2.5mm Al'). A model for
worked examples, not a measured spectrum.
"""

import os
import sys

Z = 74        # tungsten
KVP = 80      # tube voltage, kV
FIRST = 5     # keV: what lies below is stopped by any filter


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "examples", "spectrum-kramers-w-80kv.txt")
    with open(output, "w", encoding="ascii") as out:
        out.write("# A tungsten-anode X-ray spectrum at 80 kV by Kramers' law, photon fluence per 1 keV bin\n"
                  "# (relative), unfiltered: Z (E0 - E) / E, Z = 74, E0 = 80 keV. No characteristic lines,\n"
                  "# no anode self-absorption; filter it before use (attcalc -L '2.5mm Al'). Written by\n"
                  "# tools/make_kramers_spectrum.py.\n"
                  "# energy_keV\tweight\n")
        for energy in range(FIRST, KVP):
            out.write(f"{energy}\t{Z * (KVP - energy) / energy:.6g}\n")


if __name__ == "__main__":
    main()
