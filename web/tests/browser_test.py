#!/usr/bin/env python3
"""The web page in headless Chromium: runs browser_test.html, which drives the page as a user would
and reports what it saw; checks that each CSV the page downloaded is what attcalc --csv prints for
the same inputs; saves a screenshot of the page.

Usage: browser_test.py --chromium PATH --page attenuation.html --attcalc PATH --out FOLDER
"""

import argparse
import html
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
SCREENSHOT_FRAGMENT = ("material=Pb&grid=1:100GeV:400&columns=mu_rho,photoelectric,incoherent,coherent,"
                       "pair_nuclear,pair_electron")


def chromium(path, profile, *args):
    command = [path, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-extensions",
               f"--user-data-dir={profile}", *args]
    done = subprocess.run(command, capture_output=True, text=True, timeout=180)
    if done.returncode != 0:
        sys.exit(f"browser_test: chromium failed ({done.returncode}): {done.stderr[-2000:]}")
    return done.stdout


def run(path, profile, harness, *args):
    """What the test page saw, from its #results."""
    dom = chromium(path, profile, "--allow-file-access-from-files", *args, "--dump-dom", harness)
    found = re.search(r'<pre id="results">(.*?)</pre>', dom, re.S)
    if not found or found.group(1) == "running":
        sys.exit("browser_test: the test page did not finish:\n" + dom[-3000:])
    return json.loads(html.unescape(found.group(1)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--chromium", required=True)
    parser.add_argument("--page", required=True)
    parser.add_argument("--attcalc", required=True)
    parser.add_argument("--out", required=True)
    a = parser.parse_args()
    page = pathlib.Path(a.page).resolve().as_uri()
    harness = (HERE / "browser_test.html").as_uri() + "?page=" + page
    out = pathlib.Path(a.out)
    failures = 0
    with tempfile.TemporaryDirectory() as profile:
        results = run(a.chromium, profile, harness, "--virtual-time-budget=30000")
        # The timing in real time: virtual time stands still while the test waits.
        timed = run(a.chromium, profile, harness + "&timing=1")
        results["checks"] += timed["checks"]
        results["timing"] = timed["timing"]
        (out / "browser-test.json").write_text(json.dumps(results, indent=1, ensure_ascii=False))
        for c in results["checks"]:
            print(("ok    " if c["ok"] else "FAIL  ") + c["name"] + (f": {c['detail']}" if c["detail"] and not c["ok"] else ""))
            failures += not c["ok"]
        for c in results["compare"]:
            native = subprocess.run([a.attcalc, *c["command"][1:]], capture_output=True, text=True,
                                    input=c.get("room"))
            same = native.returncode == 0 and native.stdout == c["csv"]
            print(("ok    " if same else "FAIL  ") + f"{c['what']}: the page's CSV is attcalc's "
                  f"({len(c['csv'].splitlines())} lines: {' '.join(c['command'])})")
            if not same:
                print(f"  attcalc ({native.returncode}):\n{native.stdout}{native.stderr}\n  page:\n{c['csv']}")
            failures += not same
        print("timing (ms): " + ", ".join(f"{k} {v:.1f}" for k, v in results["timing"].items()))
        shot = out / "attenuation-page.png"
        chromium(a.chromium, profile, "--window-size=1100,1750", "--hide-scrollbars", "--virtual-time-budget=10000",
                 f"--screenshot={shot}", page + "#" + SCREENSHOT_FRAGMENT)
        print(f"screenshot: {shot} ({os.path.getsize(shot)} bytes)")
    if failures:
        sys.exit(f"browser_test: {failures} failure(s)")


if __name__ == "__main__":
    main()
