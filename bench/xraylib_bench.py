#!/usr/bin/env python3
"""The module's mu_rho against xraylib's NumPy interface (xraylib_np.CS_Total, weighted by the
mass fractions) on the same 10^6 random energies from 1 keV to 20 MeV, for water and ordinary
concrete (ten elements), in the default model.

Usage: bench/xraylib_bench.py [BUILD_DIR]   (default: build; run with Debian's python3, the one the
module was built for). Installs Debian's python3-xraylib first when it is missing (as root or with
sudo): it is a peer to measure against, never a dependency of the module. Both sides run in one
process, taken in turns, nine rounds; the best call of each is its figure. Also checks that the two
agree to a few per cent (they rest on different evaluations of the same physics). xraylib's cross
sections end below 1 MeV (it gives 0 above, with no pair production), so the same is measured again
over 1 keV to 800 keV, where both compute. Not a test: figures depend on the machine.
"""

import os
import subprocess
import sys
import timeit

here = os.path.dirname(os.path.abspath(__file__))
build = sys.argv[1] if len(sys.argv) > 1 else "build"
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")  # NumPy's idle threads kept off the two cores
sys.path.insert(0, os.path.join(build, "python"))

try:
    import xraylib
    import xraylib_np
except ImportError:
    subprocess.run([os.path.join(here, "..", "tools", "install-packages.sh"), "peers"], check=True)
    import xraylib
    import xraylib_np

import numpy as np

import attenuation as att

ROUNDS = 9
rng = np.random.default_rng(2026)


def compare(name, energies, top):
    material = att.Material(name)
    fractions = material.mass_fractions
    z = np.array([xraylib.SymbolToAtomicNumber(symbol) for symbol in fractions], dtype=int)
    weights = np.array(list(fractions.values()))

    def ours():
        return material.mu_rho(energies)

    def theirs():
        return weights @ xraylib_np.CS_Total(z, energies)

    both = theirs() > 0
    ratio = ours()[both] / theirs()[both]
    best_ours, best_theirs = float("inf"), float("inf")
    for _ in range(ROUNDS):
        best_ours = min(best_ours, timeit.timeit(ours, number=1))
        best_theirs = min(best_theirs, timeit.timeit(theirs, number=1))
    print(f"{name} ({len(z)} elements), 1 keV to {top:g} keV: attenuation {best_ours:.4f} s, "
          f"xraylib_np {best_theirs:.4f} s: {best_theirs / best_ours:.1f}x faster; ratio of their "
          f"mu/rho where both have one from {ratio.min():.3f} to {ratio.max():.3f}, median "
          f"{np.median(ratio):.4f}")


for top in (20000.0, 800.0):
    energies = np.exp(rng.uniform(np.log(1.0), np.log(top), 10**6))  # keV, log-uniform
    for name in ("water", "concrete-ordinary"):
        compare(name, energies, top)
