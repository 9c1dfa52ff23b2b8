#!/usr/bin/env python3
"""The Python module's speed: mu_rho of water over 10^6 energies in one call, against the same
loop in C++ (bench/material_loop), and the cost of one call with a scalar.

Usage: bench/python_bench.py [BUILD_DIR]   (default: build; run with the interpreter the module
was built for, Debian's python3). Not a test: figures depend on the machine.
"""

import os
import subprocess
import sys
import timeit

build = sys.argv[1] if len(sys.argv) > 1 else "build"
sys.path.insert(0, os.path.join(build, "python"))
import numpy as np  # noqa: E402

import attenuation as att  # noqa: E402

water = att.Material("water")
energies = np.logspace(0, 4.3, 10**6)
best = min(timeit.repeat(lambda: water.mu_rho(energies), number=1, repeat=20))
cpp = subprocess.run([os.path.join(build, "bench", "material_loop")], capture_output=True,
                     text=True, check=True).stdout.strip()
cpp_seconds = float(cpp.split()[0])
print(cpp)
print(f"{best:.6f} s for 10^6 energies in one Python call: {best / cpp_seconds:.2f}x the C++ loop")
calls = 200000
scalar = min(timeit.repeat(lambda: water.mu_rho(662.0), number=calls, repeat=5)) / calls
bare = min(timeit.repeat(lambda: water.name, number=calls, repeat=5)) / calls
print(f"one call with a scalar: {scalar * 1e9:.0f} ns (an attribute read: {bare * 1e9:.0f} ns)")
