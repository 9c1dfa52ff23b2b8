#!/usr/bin/env python3
"""Peak memory of the programs on hostile input: endless bytes that are no number, a grid of 10^8
energies, and endless composition lines. Each run is stopped after 5 s if it has not ended.

Usage: bench/memory_bench.py [BUILD_DIR]   (default: build)
Prints, for each case, the peak resident set size (KiB), the time taken, the exit status and the
first line of standard error. Not a test: figures depend on the machine.
"""

import os
import subprocess
import sys

build = sys.argv[1] if len(sys.argv) > 1 else "build"
measure = os.path.join(build, "bench", "measure")
attcalc = os.path.join(build, "attcalc", "attcalc")
attmix = os.path.join(build, "attmix", "attmix")
cases = [
    ("attcalc water < /dev/zero", [attcalc, "water"], "/dev/zero"),
    ("attcalc -f /dev/zero", [attcalc, "-f", "/dev/zero"], "/dev/null"),
    ("attcalc -f - < /dev/zero", [attcalc, "-f", "-"], "/dev/zero"),
    ("attcalc -o energy -g 1:20000:100000000 water", [attcalc, "-o", "energy", "-g", "1:20000:100000000", "water"], "/dev/null"),
    ("attmix - < /dev/zero", [attmix, "-"], "/dev/zero"),
]
print(f"{'case':48} {'peak KiB':>9} {'seconds':>8} {'status':>6}  message")
for label, argv, stdin in cases:
    with open(stdin, "rb") as source:
        done = subprocess.run([measure, "-t", "5"] + argv, stdin=source, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE)
    lines = done.stderr.decode(errors="replace").splitlines()
    seconds, peak, status = lines[-1].split()
    message = lines[0][:70] if len(lines) > 1 else ""
    print(f"{label:48} {int(peak):9d} {float(seconds):8.2f} {status:>6}  {message}")
