#!/bin/sh
# Plots mu/rho of lead and water and mu_en/rho of water from 1 keV to 20 MeV on log-log axes, as
# docs/mass-attenuation-lead-water.png, with attcalc and gnuplot (Debian: gnuplot-nox).
# Usage: examples/plot.sh [ATTCALC [OUTPUT.png]]
# (defaults: build/attcalc/attcalc and docs/mass-attenuation-lead-water.png, from the repository)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
attcalc=${1:-$here/build/attcalc/attcalc}
output=${2:-$here/docs/mass-attenuation-lead-water.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 400 energies evenly spaced in log E; -e adds each absorption edge as two rows, the value below
# the edge first, so that the lines draw the edges as vertical steps.
"$attcalc" --no-header -g 1:20000:400 -e -o energy,mu_rho Pb > "$work/lead"
"$attcalc" --no-header -g 1:20000:400 -e -o energy,mu_rho,muen_rho water > "$work/water"

gnuplot <<PLOT
set terminal pngcairo size 900,600 font ",11"
set output "$output"
set logscale xy
set format x "10^{%T}"
set format y "10^{%T}"
set xrange [1:20000]
set grid xtics ytics mxtics mytics lc rgb "#dddddd"
set xlabel "photon energy (keV)"
set ylabel "coefficient (cm²/g)"
set title "Lead and water through attcalc (the interactions of NIST XCOM; mu_{en}/rho of SRD 126)"
set key top right
set label "Pb K edge, 88.0 keV" at 95,9 left
set label "Pb L edges, 13.0-15.9 keV" at 18,320 left
set label "Pb M edges, 2.5-3.9 keV" at 3.6,4200 left
plot "$work/lead" using 1:2 with lines lw 2 lc rgb "#3060c0" title "lead μ/ρ", \
     "$work/water" using 1:2 with lines lw 2 lc rgb "#c04030" title "water μ/ρ", \
     "$work/water" using 1:3 with lines lw 2 dt 2 lc rgb "#c04030" title "water μ_{en}/ρ"
PLOT
echo "wrote $output"
