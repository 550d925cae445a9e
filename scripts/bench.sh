#!/usr/bin/env bash
# Runs every benchmark program of a build: scripts/bench.sh BUILD_DIR
set -euo pipefail
build_dir=${1:?usage: scripts/bench.sh BUILD_DIR}
found=0
for exe in $(find "$build_dir/bench" -maxdepth 1 -type f -executable | sort); do
  found=1
  echo "== $(basename "$exe")"
  "$exe"
  if [ "$(basename "$exe")" = commit_bench ]; then
    echo "== commit_bench on the native paths (libpq, SQLite's library)"
    KAVOT_BENCH_NATIVE=1 "$exe"
  fi
done
if [ "$found" = 0 ]; then
  echo "no benchmarks found under $build_dir/bench" >&2
  exit 1
fi
