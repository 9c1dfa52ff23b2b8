#!/bin/sh
# Plots the mass attenuation coefficient mu/rho of lead and water from 1 keV to 20 MeV on log-log
# axes, as docs/mass-attenuation-lead-water.png, with attform and gnuplot (Debian: gnuplot-nox).
# Usage: examples/plot.sh [ATTFORM [OUTPUT.png]]
# (defaults: build/attform/attform and docs/mass-attenuation-lead-water.png, from the repository)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
attform=${1:-$here/build/attform/attform}
output=${2:-$here/docs/mass-attenuation-lead-water.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 400 log-spaced energies, plus each lead absorption edge and a point just below it, so that the
# edges stand as vertical steps. At an edge energy attform gives the value above the edge.
{
  awk 'BEGIN { for (i = 0; i < 400; i++) printf "%.6g\n", exp(log(20000) * i / 399) }'
  awk -F'\t' '$1 == 82 && $3 == previous { e = $3 * 1000; printf "%.9g\n%.9g\n", e * (1 - 1e-6), e }
              { previous = $3 }' "$here/data/nist-xray-mass-attenuation-elements.tsv"
} | sort -g > "$work/energies"

# At a density of 1 g/cm3, mu in 1/cm is mu/rho in cm2/g.
"$attform" 1 Pb:1 < "$work/energies" > "$work/lead"
"$attform" 1 H:2 O:1 < "$work/energies" > "$work/water"

gnuplot <<PLOT
set terminal pngcairo size 900,600 font ",11"
set output "$output"
set logscale xy
set format x "10^{%T}"
set format y "10^{%T}"
set xrange [1:20000]
set grid xtics ytics mxtics mytics lc rgb "#dddddd"
set xlabel "photon energy (keV)"
set ylabel "mass attenuation coefficient μ/ρ (cm²/g)"
set title "Lead and water: NIST SRD 126 mass attenuation through attform"
set key top right
set label "Pb K edge, 88.0 keV" at 95,9 left
set label "Pb L edges, 13.0-15.9 keV" at 18,320 left
set label "Pb M edges, 2.5-3.9 keV" at 3.6,4200 left
plot "$work/lead" using 1:2 with lines lw 2 lc rgb "#3060c0" title "lead (Pb)", \
     "$work/water" using 1:2 with lines lw 2 lc rgb "#c04030" title "water (H_2O)"
PLOT
echo "wrote $output"
