#!/usr/bin/env python3
"""How far the programs' interpolation departs from log-log interpolation of the same table.

Usage: tools/compare_interpolation.py [DATA_DIR]

Between two table points (x0, y0) and (x1, y1), y = ln mu/rho, the programs interpolate y linearly
in the energy E. Log-log interpolation would be linear in ln E. At the geometric middle
E = sqrt(x0 x1) of each interval, where the two differ most in relative terms, log-log gives
(y0 + y1) / 2; this prints the relative difference of mu/rho, exp(linear - loglog) - 1, over every
interval of every element (pairs closer than 0.001 keV, which both treat as one point, left out).
"""

import math
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_atomic_table as table  # noqa: E402


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data")
    elements, points = table.load(data)
    rows = []
    for z, pts in points.items():
        for (_, e0, l0, _), (_, e1, l1, _) in zip(pts, pts[1:]):
            x0, x1, y0, y1 = float(e0), float(e1), float(l0), float(l1)
            if x1 - x0 < 0.001:
                continue
            e = math.sqrt(x0 * x1)
            linear = ((x1 - e) * y0 + (e - x0) * y1) / (x1 - x0)
            loglog = (y0 + y1) / 2
            rows.append((math.expm1(linear - loglog), elements[z][0], x0, x1))
    sizes = sorted(abs(r[0]) for r in rows)
    worst = max(rows, key=lambda r: abs(r[0]))
    print(f"{len(rows)} intervals")
    print(f"median |difference| {statistics.median(sizes):.3%}")
    print(f"90th percentile     {sizes[int(0.9 * len(sizes))]:.3%}")
    print(f"above 1%            {sum(s > 0.01 for s in sizes)} intervals")
    print(f"linear above loglog {sum(r[0] > 0 for r in rows)} intervals")
    print(f"worst               {worst[0]:+.2%}: {worst[1]} between {worst[2]:g} and {worst[3]:g} keV")
    for low, high in ((1, 10), (10, 100), (100, 1000), (1000, 20000)):
        band = [abs(r[0]) for r in rows if low <= r[2] < high]
        print(f"  {low:>5}-{high:<5} keV: median {statistics.median(band):.3%}, worst {max(band):.2%}")


if __name__ == "__main__":
    main()
