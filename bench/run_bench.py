#!/usr/bin/env python3
"""Streaming benchmark: attform and attmix against their plain C-library twins.

Usage: bench/run_bench.py [BUILD_DIR]   (default: build)

Generates 10^6 photon energies log-uniform from 1 keV to 20 MeV, printed like %.6g, then times
three workloads, the median of 5 runs each, with the programs' output going to a file:
  (a) attform 1 H:2 O:1
  (b) attform 7.9 Fe:0.7 Cr:0.18 Ni:0.1 Mn:0.02
  (c) attmix on a ten-component ordinary concrete
against attform_stdio and attmix_stdio (scanf/printf over the same core). Prints the speed-up,
energies per second, and peak memory (maximum resident set size); checks that both programs write
the same bytes; and measures peak memory for 10^5 and 10^7 energies too. Then two ratios on the
same energies: attform over stream_loop (the same reader and writer without the physics),
attcalc water -o energy,mu_rho over attform 1 H:2 O:1, and attcalc water in its default model
(the interactions) over Table 3's log-log, with the default columns and with mu/rho alone, and
ordinary concrete (ten elements) with the default columns. Not a
test: figures depend on the machine.
"""

import math
import os
import random
import statistics
import subprocess
import sys
import tempfile

MEASURE = None
CONCRETE = """2.3
0.022100 H:1
0.002484 C:1
0.574930 O:1
0.015208 Na:1
0.001266 Mg:1
0.019953 Al:1
0.304627 Si:1
0.010045 K:1
0.042951 Ca:1
0.006435 Fe:1
end  ordinary concrete, NIST (SRD 126)
"""


def write_energies(path, count, seed=1):
    rng = random.Random(seed)
    low, high = math.log(1.0), math.log(20000.0)
    with open(path, "w") as f:
        chunk = []
        for i in range(count):
            chunk.append("%.6g\n" % math.exp(rng.uniform(low, high)))
            if len(chunk) == 100000:
                f.write("".join(chunk))
                chunk = []
        f.write("".join(chunk))


def run(argv, stdin_path, stdout_path):
    """Wall time (s) and peak resident memory (KiB) of one run, taken by the measure helper."""
    with open(stdin_path, "rb") as stdin, open(stdout_path, "wb") as stdout:
        done = subprocess.run([MEASURE] + argv, stdin=stdin, stdout=stdout,
                              stderr=subprocess.PIPE, check=True)
    seconds, peak, status = done.stderr.decode().split()
    if status != "0":
        sys.exit(f"{' '.join(argv)} failed with status {status}")
    return float(seconds), int(peak)


def same_bytes(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        while True:
            x, y = fa.read(1 << 20), fb.read(1 << 20)
            if x != y:
                return False
            if not x:
                return True


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    programs = {
        "attform": os.path.join(build, "attform", "attform"),
        "attmix": os.path.join(build, "attmix", "attmix"),
        "attform_stdio": os.path.join(build, "tests", "attform_stdio"),
        "attmix_stdio": os.path.join(build, "tests", "attmix_stdio"),
        "stream_loop": os.path.join(build, "bench", "stream_loop"),
        "attcalc": os.path.join(build, "attcalc", "attcalc"),
    }
    global MEASURE
    MEASURE = os.path.join(build, "bench", "measure")
    for path in list(programs.values()) + [MEASURE]:
        if not os.access(path, os.X_OK):
            sys.exit(f"{path} not found: build first (cmake -B {build} && cmake --build {build})")

    with tempfile.TemporaryDirectory() as tmp:
        energies = os.path.join(tmp, "energies.txt")
        write_energies(energies, 10**6)
        concrete = os.path.join(tmp, "concrete.txt")
        with open(concrete, "w") as f:
            f.write(CONCRETE)
        out_fast, out_plain = os.path.join(tmp, "fast.out"), os.path.join(tmp, "plain.out")

        workloads = [
            ("(a) attform 1 H:2 O:1", "attform", ["1", "H:2", "O:1"]),
            ("(b) attform 7.9 Fe:0.7 Cr:0.18 Ni:0.1 Mn:0.02", "attform",
             ["7.9", "Fe:0.7", "Cr:0.18", "Ni:0.1", "Mn:0.02"]),
            ("(c) attmix concrete (10 components)", "attmix", [concrete]),
        ]
        print(f"10^6 energies, median of 5 runs; peak memory is the maximum resident set size")
        print(f"{'workload':48} {'plain s':>8} {'fast s':>8} {'speed-up':>8} {'energies/s':>11} {'peak KiB':>9}")
        for label, program, args in workloads:
            fast = [run([programs[program]] + args, energies, out_fast) for _ in range(5)]
            plain = [run([programs[program + "_stdio"]] + args, energies, out_plain) for _ in range(5)]
            if not same_bytes(out_fast, out_plain):
                sys.exit(f"{label}: the outputs differ")
            t_fast = statistics.median(t for t, _ in fast)
            t_plain = statistics.median(t for t, _ in plain)
            peak = max(m for _, m in fast)
            print(f"{label:48} {t_plain:8.3f} {t_fast:8.3f} {t_plain / t_fast:7.2f}x "
                  f"{10**6 / t_fast:11.3g} {peak:9d}")
        print("outputs identical, byte for byte, in every workload")

        # Ratios of wall times, the median of 9 runs each, taken in turns.
        pairs = [
            ("attform 1 H:2 O:1 / stream_loop", [programs["attform"], "1", "H:2", "O:1"],
             [programs["stream_loop"]]),
            ("attcalc water -o energy,mu_rho / attform 1 H:2 O:1",
             [programs["attcalc"], "water", "-o", "energy,mu_rho"], [programs["attform"], "1", "H:2", "O:1"]),
            ("attcalc water (partials) / attcalc -i loglog water",
             [programs["attcalc"], "water"], [programs["attcalc"], "-i", "loglog", "water"]),
            ("attcalc -o energy,mu_rho: partials / loglog",
             [programs["attcalc"], "-o", "energy,mu_rho", "water"],
             [programs["attcalc"], "-i", "loglog", "-o", "energy,mu_rho", "water"]),
            ("attcalc concrete (partials) / attcalc -i loglog concrete",
             [programs["attcalc"], "concrete"], [programs["attcalc"], "-i", "loglog", "concrete"]),
        ]
        for label, top, bottom in pairs:
            times = {0: [], 1: []}
            for _ in range(9):
                for k, argv in enumerate((top, bottom)):
                    times[k].append(run(argv, energies, os.devnull)[0])
            a, b = statistics.median(times[0]), statistics.median(times[1])
            print(f"{label:52} {a:.3f} s / {b:.3f} s = {a / b:.2f}")

        for count in (10**5, 10**7):
            write_energies(energies, count, seed=2)
            _, peak_form = run([programs["attform"], "1", "H:2", "O:1"], energies, os.devnull)
            _, peak_mix = run([programs["attmix"], concrete], energies, os.devnull)
            print(f"peak memory for 10^{round(math.log10(count))} energies: "
                  f"attform {peak_form} KiB, attmix {peak_mix} KiB")


if __name__ == "__main__":
    main()
