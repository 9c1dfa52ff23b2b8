#!/usr/bin/env python3
"""Plots mu/rho and mu_en/rho of soft tissue, cortical bone and lead with the Python module and
matplotlib (Debian: python3-matplotlib), as docs/attenuation-python.png.

Usage, from the repository after building:
    PYTHONPATH=build/python /usr/bin/python3 examples/plot.py [OUTPUT.png]
"""

import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import attenuation as att  # noqa: E402


def curve(material, quantity):
    """Energies and values, with each edge as two points: below it, then above it."""
    grid = np.geomspace(1, 20000, 400)  # both ends exactly
    edges = np.array([energy for _, _, energy in material.edges()])
    energies = np.sort(np.concatenate([grid, edges, edges]))
    side = np.full(energies.shape, "above")
    for edge in edges:
        side[np.searchsorted(energies, edge)] = "below"  # the first of the two
    values = np.where(side == "below", quantity(energies, side="below"), quantity(energies))
    return energies, values


here = os.path.dirname(os.path.abspath(__file__))
output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "docs", "attenuation-python.png")
fig, ax = plt.subplots(figsize=(9, 6))
for key, colour in [("tissue-soft-icru44", "#c04030"), ("bone-cortical-icru44", "#808020"),
                    ("Pb", "#3060c0")]:
    material = att.Material(key)
    ax.loglog(*curve(material, material.mu_rho), color=colour, lw=2, label=f"{material.description} μ/ρ")
    ax.loglog(*curve(material, material.muen_rho), color=colour, lw=1.5, ls="--",
              label=f"{material.description} μ$_{{en}}$/ρ")
ax.set_xlim(1, 20000)
ax.set_xlabel("photon energy (keV)")
ax.set_ylabel("coefficient (cm²/g)")
ax.set_title("NIST SRD 126 through the attenuation Python module")
ax.grid(True, which="both", color="#dddddd")
ax.legend(fontsize=9)
fig.savefig(output, dpi=100, bbox_inches="tight")
print(f"wrote {output}")
