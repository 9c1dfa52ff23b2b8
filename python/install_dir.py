#!/usr/bin/env python3
"""Print where the module goes for an installation prefix, so that this interpreter finds it."""

import os
import site
import sys

prefix = os.path.realpath(sys.argv[1])
if prefix == "/usr":
    print("/usr/lib/python3/dist-packages", end="")
elif site.USER_BASE and prefix == os.path.realpath(site.USER_BASE):
    print(site.getusersitepackages(), end="")
else:
    print(os.path.join(prefix, "lib", f"python3.{sys.version_info.minor}", "dist-packages"), end="")
