#!/bin/sh
# Half-value layers (cm) of common shields for the gamma lines of common sources, with attcalc:
# one row per shield, one column per line. ATTCALC names the program (default: attcalc on the
# PATH, else the one built in build/).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
attcalc=${ATTCALC:-$(command -v attcalc || echo "$here/build/attcalc/attcalc")}

lines="59.5keV 140.5keV 364.5keV 661.7keV 1.1732MeV 1.3325MeV"
printf '# hvl_cm\tAm-241\tTc-99m\tI-131\tCs-137\tCo-60\tCo-60\n'
for shield in lead Fe concrete-ordinary water; do
  # shellcheck disable=SC2086 # the energies are meant to split
  printf '%s\t%s\n' "$shield" "$("$attcalc" --no-header -p 3 -o hvl "$shield" $lines | paste -sd '\t' -)"
done
