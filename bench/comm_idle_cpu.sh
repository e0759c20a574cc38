#!/usr/bin/env bash
# Measures the communication thread's CPU use while it waits, with no port
# open and with a silent open port (10 s each, or the seconds given).
# Builds the measuring program in build/bench first.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRION_BENCH=ON \
  -DKESTRION_TESTS=OFF -DKESTRION_QT=OFF > /dev/null
cmake --build build/bench -j 2 --target comm_idle_cpu > /dev/null
exec build/bench/bench/comm_idle_cpu "${1:-10}"
