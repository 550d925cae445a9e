#!/usr/bin/env bash
# Installs the Debian packages the workbench needs to build, run and test.
# As root it runs apt-get; otherwise it prints the command to run and stops.
set -euo pipefail

# Build: compiler, CMake, Ninja, Qt 6 Widgets, unixODBC, libpq and SQLite (the native paths and the
# statement history), libxlsxwriter (which links -lz), GoogleTest; clang-format for `make format`. Run: the ODBC drivers, sqlite3 for the sample
# database, Japanese fonts (VL Gothic, fixed pitch with plain ASCII, draws the Windows faces),
# Qt's Japanese translations (its own dialogs and buttons), xdg-open for "iniファイルを開く". Tests and benchmarks: PostgreSQL 15 (the throwaway cluster) and psql,
# unzip (reads the exported workbooks back), python3 (compares the statement cutter with each
# database's own client, scripts/compare_cuts.py).
packages=(
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins
  libgl-dev
  unixodbc unixodbc-dev odbcinst libsqliteodbc odbc-postgresql
  libpq-dev libsqlite3-dev
  sqlite3
  postgresql-15 postgresql-client-15
  libxlsxwriter-dev zlib1g-dev
  libgtest-dev libgmock-dev
  fonts-ipafont fonts-ipaexfont fonts-vlgothic fontconfig
  qt6-translations-l10n
  xdg-utils
  unzip
  python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run: sudo apt-get update && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
