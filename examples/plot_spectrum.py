#!/usr/bin/env python3
"""Plots the tungsten-anode spectrum of examples/spectrum-kramers-w-80kv.txt (80 kV, Kramers' law)
before and after a filter stack, 2.5 mm of aluminium then 0.1 mm of copper, with the Python
module and matplotlib (Debian: python3-matplotlib), as docs/spectrum-filtered.png.

Usage, from the repository after building:
    PYTHONPATH=build/python /usr/bin/python3 examples/plot_spectrum.py [OUTPUT.png]
"""

import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import attenuation as att  # noqa: E402

here = os.path.dirname(os.path.abspath(__file__))
output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "docs", "spectrum-filtered.png")
energies, weights = np.loadtxt(os.path.join(here, "spectrum-kramers-w-80kv.txt"), unpack=True)
tube = att.Spectrum(energies, weights)
fig, ax = plt.subplots(figsize=(9, 5.5))
ax.step(energies, weights / weights.max(), where="mid", color="#808080", lw=1.5, label="at the anode (Kramers' law)")
for stack, colour, label in [
        (att.Stack([("Al", 0.25)]), "#3060c0", "behind 2.5 mm Al"),
        (att.Stack([("Al", 0.25), ("Cu", 0.01)]), "#c04030", "behind 2.5 mm Al + 0.1 mm Cu")]:
    behind = att.Spectrum(energies, tube.transmitted(stack))
    ax.step(energies, behind.weights / weights.max(), where="mid", color=colour, lw=2,
            label=f"{label}: mean {behind.mean_energy():.1f} keV, HVL1 {10 * behind.hvl('Al'):.2f} mm Al")
ax.set_yscale("log")
ax.set_ylim(1e-4, 1.5)
ax.set_xlim(0, 82)
ax.set_xlabel("photon energy (keV)")
ax.set_ylabel("photon fluence per keV (relative)")
ax.set_title("Tungsten anode at 80 kV, filtered (narrow beam)")
ax.grid(True, which="both", color="#dddddd")
ax.legend(fontsize=9, loc="upper right")
fig.savefig(output, dpi=100, bbox_inches="tight")
print(f"wrote {output}")
