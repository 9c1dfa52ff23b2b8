#!/usr/bin/env python3
"""Leave-one-out figures of interpolation rules over the XCOM interaction tables.

Usage: tools/leave_one_out.py [DATA_DIR]

For every element and every interior point of an edge segment (the points between two absorption
edges, or between an edge and the end of the table), the point is dropped, its interactions are
interpolated from the rest of the segment, summed, and compared with the printed total. Printed:
the median, 90th and 99th percentile and the worst relative deviation for each rule, over the
whole range and over 1 keV - 20 MeV. The same for mu_en/rho on Table 3.

Rules: a straight line in log-log of the total; a straight line in log-log of each interaction;
a monotone cubic in log-log of each interaction (Fritsch-Carlson as PCHIP does it, and Steffen).
Pair production is zero up to its threshold; on the interval from the threshold to its first
value it is the first value times ((1 - T/E) / (1 - T/E1))^3, the shape of the cross section
near threshold. The "pair/(1-T/E)^3" variants interpolate that quotient instead of the pair
cross section itself everywhere above threshold.
"""

import math
import os
import statistics
import sys

PARTS = ("coherent", "incoherent", "photoelectric", "pair_nuclear", "pair_electron")


def load_xcom(data):
    """{z: [(energy keV, [five partials], total)]}, rows in table order."""
    table = {}
    with open(os.path.join(data, "nist-xcom-elements.tsv")) as f:
        for line in f:
            if line.startswith("#") or line.startswith("Z\t"):
                continue
            c = line.rstrip("\n").split("\t")
            table.setdefault(int(c[0]), []).append(
                (float(c[2]) * 1000, [float(v) for v in c[3:8]], float(c[8])))
    return table


def load_muen(data):
    """{z: [(energy keV, mu_en/rho)]} of Table 3."""
    table = {}
    with open(os.path.join(data, "nist-xray-mass-attenuation-elements.tsv")) as f:
        for line in f:
            if line.startswith("#") or not line[0].isdigit():
                continue
            c = line.rstrip("\n").split("\t")
            table.setdefault(int(c[0]), []).append((float(c[2]) * 1000, float(c[4])))
    return table


def segments(energies):
    """(first, last) index pairs of the runs between repeated energies."""
    runs, start = [], 0
    for i in range(1, len(energies)):
        if energies[i] == energies[i - 1]:
            runs.append((start, i - 1))
            start = i
    runs.append((start, len(energies) - 1))
    return runs


def slopes_pchip(x, y):
    n = len(x)
    h = [x[i + 1] - x[i] for i in range(n - 1)]
    s = [(y[i + 1] - y[i]) / h[i] for i in range(n - 1)]
    if n == 2:
        return [s[0], s[0]]
    d = [0.0] * n
    for i in range(1, n - 1):
        if s[i - 1] * s[i] <= 0:
            d[i] = 0.0
        else:
            w1, w2 = 2 * h[i] + h[i - 1], h[i] + 2 * h[i - 1]
            d[i] = (w1 + w2) / (w1 / s[i - 1] + w2 / s[i])

    def end(h0, h1, s0, s1):
        e = ((2 * h0 + h1) * s0 - h0 * s1) / (h0 + h1)
        if e * s0 <= 0:
            return 0.0
        if s0 * s1 <= 0 and abs(e) > abs(3 * s0):
            return 3 * s0
        return e

    d[0] = end(h[0], h[1], s[0], s[1])
    d[-1] = end(h[-1], h[-2], s[-1], s[-2])
    return d


def slopes_steffen(x, y):
    n = len(x)
    h = [x[i + 1] - x[i] for i in range(n - 1)]
    s = [(y[i + 1] - y[i]) / h[i] for i in range(n - 1)]
    if n == 2:
        return [s[0], s[0]]
    sign = lambda v: (v > 0) - (v < 0)
    d = [0.0] * n
    for i in range(1, n - 1):
        p = (s[i - 1] * h[i] + s[i] * h[i - 1]) / (h[i - 1] + h[i])
        d[i] = (sign(s[i - 1]) + sign(s[i])) * min(abs(s[i - 1]), abs(s[i]), 0.5 * abs(p))
    p0 = s[0] * (1 + h[0] / (h[0] + h[1])) - s[1] * h[0] / (h[0] + h[1])
    d[0] = 2 * s[0] if p0 * s[0] > 0 and abs(p0) > 2 * abs(s[0]) else (p0 if p0 * s[0] > 0 else 0.0)
    pn = s[-1] * (1 + h[-1] / (h[-1] + h[-2])) - s[-2] * h[-1] / (h[-1] + h[-2])
    d[-1] = 2 * s[-1] if pn * s[-1] > 0 and abs(pn) > 2 * abs(s[-1]) else (pn if pn * s[-1] > 0 else 0.0)
    return d


def slopes_line(x, y):
    return None


def hermite(x, y, d, e):
    """Value at e of the interpolant through (x, y) with slopes d (None: straight lines)."""
    k = 0
    while k + 2 < len(x) and x[k + 1] <= e:
        k += 1
    h = x[k + 1] - x[k]
    t = (e - x[k]) / h
    if d is None:
        return y[k] + t * (y[k + 1] - y[k])
    h00, h10 = (1 + 2 * t) * (1 - t) ** 2, t * (1 - t) ** 2
    h01, h11 = t * t * (3 - 2 * t), t * t * (t - 1)
    return h00 * y[k] + h10 * h * d[k] + h01 * y[k + 1] + h11 * h * d[k + 1]


THRESHOLD = {3: 1022.0, 4: 2044.0}  # keV, nuclear and electron field


def interpolate_part(energies, values, e, slopes, column, quotient):
    """One interaction at e from the points (energies, values) of one segment."""
    if column in THRESHOLD:
        t = THRESHOLD[column]
        if e <= t:
            return 0.0
        pairs = [(x, v) for x, v in zip(energies, values) if v > 0]
        # the interval from the threshold to the first value
        if e < pairs[0][0]:
            x1, v1 = pairs[0]
            return v1 * ((1 - t / e) / (1 - t / x1)) ** 3
        if quotient:
            pairs = [(x, v / (1 - t / x) ** 3) for x, v in pairs]
        xs = [math.log(x) for x, _ in pairs]
        ys = [math.log(v) for _, v in pairs]
        if len(xs) == 1:
            value = pairs[0][1]
        else:
            value = math.exp(hermite(xs, ys, slopes(xs, ys), math.log(e)))
        return value * (1 - t / e) ** 3 if quotient else value
    xs = [math.log(x) for x in energies]
    ys = [math.log(v) for v in values]
    return math.exp(hermite(xs, ys, slopes(xs, ys), math.log(e)))


def figures(deviations):
    a = sorted(abs(v) for v in deviations)
    q = lambda p: a[min(len(a) - 1, int(p * len(a)))]
    return (f"{len(a):5d} points  median {statistics.median(a):.4%}  p90 {q(0.9):.4%}  "
            f"p99 {q(0.99):.4%}  worst {a[-1]:.3%}")


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data")
    xcom = load_xcom(data)
    rules = {
        "line of the total": None,
        "line per interaction": (slopes_line, False),
        "PCHIP per interaction": (slopes_pchip, False),
        "Steffen per interaction": (slopes_steffen, False),
        "PCHIP, pair/(1-T/E)^3": (slopes_pchip, True),
        "Steffen, pair/(1-T/E)^3": (slopes_steffen, True),
    }
    results = {name: [] for name in rules}
    for z, rows in xcom.items():
        energies = [r[0] for r in rows]
        for first, last in segments(energies):
            for k in range(first + 1, last):
                keep = [i for i in range(first, last + 1) if i != k]
                e = energies[k]
                es = [energies[i] for i in keep]
                for name, rule in rules.items():
                    if rule is None:
                        xs = [math.log(x) for x in es]
                        ys = [math.log(rows[i][2]) for i in keep]
                        value = math.exp(hermite(xs, ys, None, math.log(e)))
                    else:
                        value = sum(
                            interpolate_part(es, [rows[i][1][c] for i in keep], e, rule[0], c, rule[1])
                            for c in range(5))
                    results[name].append((e, value / rows[k][2] - 1, z))
    print("mu/rho, XCOM, leave one out, deviation from the printed total")
    for name, rows in results.items():
        print(f"  {name:26s} all     {figures([r[1] for r in rows])}")
        print(f"  {'':26s} <=20 MeV {figures([r[1] for r in rows if r[0] <= 20000])}")
        worst = max(rows, key=lambda r: abs(r[1]))
        print(f"  {'':26s} worst at Z={worst[2]} {worst[0]:g} keV: {worst[1]:+.3%}")

    muen = load_muen(data)
    results = {name: [] for name in ("line", "PCHIP", "Steffen")}
    for z, rows in muen.items():
        energies = [r[0] for r in rows]
        for first, last in segments(energies):
            for k in range(first + 1, last):
                keep = [i for i in range(first, last + 1) if i != k]
                xs = [math.log(energies[i]) for i in keep]
                ys = [math.log(rows[i][1]) for i in keep]
                for name, slopes in (("line", slopes_line), ("PCHIP", slopes_pchip),
                                     ("Steffen", slopes_steffen)):
                    value = math.exp(hermite(xs, ys, slopes(xs, ys), math.log(energies[k])))
                    results[name].append((energies[k], value / rows[k][1] - 1, z))
    print("mu_en/rho, Table 3, leave one out")
    for name, rows in results.items():
        print(f"  {name:26s} {figures([r[1] for r in rows])}")
        worst = max(rows, key=lambda r: abs(r[1]))
        print(f"  {'':26s} worst at Z={worst[2]} {worst[0]:g} keV: {worst[1]:+.3%}")


if __name__ == "__main__":
    main()
