#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking need.
# Safe to run again: packages already present are skipped.
set -euo pipefail

packages=(
  # build
  cmake g++ make pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev qt6-translations-l10n
  # spreadsheet export: UNO headers, cppumaker and a headless Calc
  libreoffice-dev libreoffice-calc-nogui
  # tests: independent DBF writer and reader, PDF text, fonts, SQLite shell
  python3 python3-dbf python3-dbfread poppler-utils fonts-dejavu-core sqlite3
  # workbooks (.xlsx, .ods, .xls) and the tests' independent workbook writers
  libzip-dev libfreexl-dev python3-openpyxl python3-xlsxwriter
  # fuzzing and sanitizers
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
