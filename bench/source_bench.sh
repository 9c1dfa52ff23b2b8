#!/usr/bin/env bash
# The thickness of an open last layer for a source of 10,000 lines, natively (attcalc) and in the
# page's core (node): best of five runs each. Goal: 0.2 s natively, 1 s in the page.
# Usage: bench/source_bench.sh [BUILD_DIR]   (the page's core from a build with -DATT_WEB=ON)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# 10,000 lines of distinct energies from 20 keV to 3 MeV, 1e-4 to 7e-4 photons per decay.
awk 'BEGIN { for (i = 0; i < 10000; ++i) printf "%.6f %.6g\n", 20 * exp(log(150) * i / 9999), 1e-4 * (1 + i % 7) }' \
  > "$scratch/lines.txt"
best() {
  local fastest=999999
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s%N)
    fastest=$(( (end - start) / 1000000 < fastest ? (end - start) / 1000000 : fastest ))
  done
  echo "$fastest"
}
attcalc="$build/attcalc/attcalc"
echo "attcalc, 10000 distinct lines, open lead: HVL and TVLs $(best "$attcalc" --source "$scratch/lines.txt" \
  --activity 1GBq --distance 1m -L Pb) ms"
echo "attcalc, the same with --target 1uGy/h: $(best "$attcalc" --source "$scratch/lines.txt" --activity 1GBq \
  --distance 1m -L Pb --target 1uGy/h) ms"
echo "attcalc, 10000 distinct lines, 2 cm of steel then open water: $(best "$attcalc" --source "$scratch/lines.txt" \
  --activity 1GBq --distance 2m -L '2cm Fe' -L water) ms"
mapfile -t ra < <(for _ in $(seq 37); do echo --nuclide; echo 'Ra-226D 1GBq'; done)
echo "attcalc, 37 x Ra-226D (10101 lines), open lead, HVL and TVLs: $(best "$attcalc" "${ra[@]}" --distance 1m -L Pb) ms"
core="$build/web-wasm/web/attenuation_core.js"
if [ -f "$core" ]; then
  node bench/source_bench.js "$PWD/$core"
else
  echo "no page core at $core: build with -DATT_WEB=ON"
fi
