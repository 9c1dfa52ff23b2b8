#!/usr/bin/env python3
"""The Python module's speed: mu_rho of water (Table 3, log-log) over 10^6 energies in one call,
against the same loop in C++ into a new array (bench/material_loop); the cost of one call with a
scalar, with and without a keyword; and the default model (the interactions) against log-log in the same call.

Usage: bench/python_bench.py [BUILD_DIR]   (default: build; run with the interpreter the module
was built for, Debian's python3). Each side runs in 8 processes of its own, taken in turns, the
best of 20 calls in each: a virtual machine's speed changes from one process to the next, and the
best of them all is each side's figure. Not a test: figures depend on the machine.
"""

import os
import subprocess
import sys

build = sys.argv[1] if len(sys.argv) > 1 else "build"
module_dir = os.path.join(build, "python")
TIMING = """
import sys, timeit
sys.path.insert(0, sys.argv[1])
import numpy as np
import attenuation as att
water = att.Material("water")
energies = np.logspace(0, 4.3, 10**6)
array = min(timeit.repeat(lambda: water.mu_rho(energies, interp="loglog"), number=1, repeat=20))
partials = min(timeit.repeat(lambda: water.mu_rho(energies), number=1, repeat=20))
calls = 200000
scalar = min(timeit.repeat(lambda: water.mu_rho(662.0), number=calls, repeat=5)) / calls
keyword = min(timeit.repeat(lambda: water.mu_rho(662.0, interp="loglog"), number=calls, repeat=5)) / calls
print(array, scalar, partials, keyword)
"""

cpp, python, scalar, partials, keyword = [], [], [], [], []
for _ in range(8):
    out = subprocess.run([os.path.join(build, "bench", "material_loop")], capture_output=True,
                         text=True, check=True).stdout
    cpp.append(float(out.split()[0]))
    # NumPy's BLAS threads, idle here, are kept from competing for the machine's two cores.
    out = subprocess.run([sys.executable, "-c", TIMING, module_dir], capture_output=True, text=True,
                         check=True, env=dict(os.environ, OPENBLAS_NUM_THREADS="1")).stdout
    python.append(float(out.split()[0]))
    scalar.append(float(out.split()[1]))
    partials.append(float(out.split()[2]))
    keyword.append(float(out.split()[3]))
print(f"mu_rho of water over 10^6 energies: C++ loop {min(cpp):.6f} s, one Python call "
      f"{min(python):.6f} s: {min(python) / min(cpp):.2f}x")
print(f"one call with a scalar: {min(scalar) * 1e9:.0f} ns, with a keyword (interp=\"loglog\") "
      f"{min(keyword) * 1e9:.0f} ns")
print(f"mu_rho of water over 10^6 energies, the interactions model (default) over Table 3's log-log: "
      f"{min(partials):.6f} s / {min(python):.6f} s = {min(partials) / min(python):.2f}")
