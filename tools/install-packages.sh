#!/bin/sh
# Installs the Debian packages that a task needs and this machine lacks, and says which.
#   build  the programs: a C++ compiler, CMake, make
#   test   build, and the test suite: GoogleTest, Python 3 with NumPy, pytest and pybind11
#   ci     test, and what .ci/run does more: clang and libFuzzer, man page checkers, lintian
#   plots  the plots of examples/: gnuplot, matplotlib
#   web    the web page and its tests: emscripten (with node), Chromium
#   peers  a peer library the speed benchmark measures against: xraylib's Python bindings
# Usage: tools/install-packages.sh TASK...   (as root, or with sudo)
set -eu

packages=""
for task in "$@"; do
  case $task in
    build) packages="$packages g++ cmake make" ;;
    test) packages="$packages g++ cmake make libgtest-dev python3 python3-dev python3-numpy
                    python3-pytest python3-pybind11 pybind11-dev" ;;
    ci) packages="$packages g++ cmake make libgtest-dev python3 python3-dev python3-numpy
                  python3-pytest python3-pybind11 pybind11-dev clang libclang-rt-14-dev
                  groff-base mandoc lintian dpkg-dev" ;;
    plots) packages="$packages gnuplot-nox python3-matplotlib" ;;
    web) packages="$packages emscripten chromium" ;;
    peers) packages="$packages python3-xraylib" ;;
    *) echo "install-packages.sh: unknown task '$task': build, test, ci, plots, web or peers" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: tools/install-packages.sh build|test|ci|plots|web|peers..." >&2; exit 2; }

missing=""
for package in $packages; do
  case " $missing " in *" $package "*) continue ;; esac
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done
if [ -z "$missing" ]; then
  echo "install-packages.sh: all packages for $* are installed"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=""
elif command -v sudo > /dev/null; then
  as_root="sudo"
else
  echo "install-packages.sh: these packages are missing:$missing; run as root, or install sudo" >&2
  exit 1
fi
echo "install-packages.sh: installing$missing"
$as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
# shellcheck disable=SC2086 # one word per package
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
