#!/usr/bin/env python3
"""The core's layers include one way only: each file of core/ (a layer's folder, or its public
headers in include/att/LAYER/) includes headers of its own layer and the layers below it, never
above. Prints each include that climbs, and exits 1 if there is any."""
import os
import re
import sys

# From the bottom up.
LAYERS = ["tables", "text", "physics", "materials", "beams", "transport", "sources", "rooms", "request"]


def main():
    core = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "core")
    # Internal headers by name, each in its folder's layer.
    internal = {}
    for layer in LAYERS:
        folder = os.path.join(core, layer)
        for name in os.listdir(folder):
            if name.endswith(".h"):
                internal[name] = layer
    files = []
    for layer in LAYERS:
        for folder in (os.path.join(core, layer), os.path.join(core, "include", "att", layer)):
            if os.path.isdir(folder):
                files += [(layer, os.path.join(folder, n)) for n in sorted(os.listdir(folder))
                          if n.endswith((".h", ".cpp"))]
    climbs = 0
    for layer, path in files:
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                m = re.match(r'\s*#include\s+[<"](?:att/(\w+)/)?([\w./]+)[>"]', line)
                if not m:
                    continue
                other = m.group(1) or internal.get(os.path.basename(m.group(2)))
                if other is None or other not in LAYERS:
                    continue
                if LAYERS.index(other) > LAYERS.index(layer):
                    print(f"{os.path.relpath(path, core)}:{number}: {layer} includes {other}: {line.strip()}")
                    climbs += 1
    if climbs:
        print(f"{climbs} includes climb from a layer to one above it", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
