#!/usr/bin/env python3
"""Plots mu/rho and mu_en/rho of soft tissue, cortical bone and lead, and the interactions of lead
to 100 GeV, with the Python module and matplotlib (Debian: python3-matplotlib), as
docs/attenuation-python.png.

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


def curve(material, quantity, top=20000):
    """Energies and values, with each edge as two points: below it, then above it."""
    grid = np.geomspace(1, top, 400)  # both ends exactly
    edges = np.array([energy for _, _, energy in material.edges()])
    energies = np.sort(np.concatenate([grid, edges, edges]))
    side = np.full(energies.shape, "above")
    for edge in edges:
        side[np.searchsorted(energies, edge)] = "below"  # the first of the two
    values = np.where(side == "below", quantity(energies, side="below"), quantity(energies))
    return energies, values


here = os.path.dirname(os.path.abspath(__file__))
output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "docs", "attenuation-python.png")
fig, (left, right) = plt.subplots(1, 2, figsize=(14, 6))
for key, colour in [("tissue-soft-icru44", "#c04030"), ("bone-cortical-icru44", "#808020"),
                    ("Pb", "#3060c0")]:
    material = att.Material(key)
    left.loglog(*curve(material, material.mu_rho), color=colour, lw=2, label=f"{material.description} μ/ρ")
    left.loglog(*curve(material, material.muen_rho), color=colour, lw=1.5, ls="--",
                label=f"{material.description} μ$_{{en}}$/ρ")
left.set_xlim(1, 20000)
left.set_xlabel("photon energy (keV)")
left.set_ylabel("coefficient (cm²/g)")
left.set_title("μ/ρ and μ$_{en}$/ρ, 1 keV to 20 MeV")
left.grid(True, which="both", color="#dddddd")
left.legend(fontsize=9)

# The interactions of lead, and their sum, to 100 GeV.
lead = att.Material("Pb")
for name, colour in [("photoelectric", "#c04030"), ("incoherent", "#3060c0"), ("coherent", "#808020"),
                     ("pair_nuclear", "#8040a0"), ("pair_electron", "#40a0a0"), ("mu_rho", "#000000")]:
    energies, values = curve(lead, getattr(lead, name), top=1e8)
    shown = values > 0
    right.loglog(energies[shown], values[shown], color=colour, lw=2 if name == "mu_rho" else 1.5,
                 label="total μ/ρ" if name == "mu_rho" else name.replace("_", " "))
right.set_xlim(1, 1e8)
right.set_ylim(1e-6, 1e4)
right.set_xlabel("photon energy (keV)")
right.set_ylabel("cross section (cm²/g)")
right.set_title("The interactions of lead (NIST XCOM), 1 keV to 100 GeV")
right.grid(True, which="both", color="#dddddd")
right.legend(fontsize=9)
fig.suptitle("NIST SRD 126 and XCOM through the attenuation Python module")
fig.savefig(output, dpi=100, bbox_inches="tight")
print(f"wrote {output}")
