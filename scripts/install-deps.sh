#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking need.
# Safe to run again: packages already present are skipped. Never removes a package:
# should apt want to (for instance to replace an office the user already has), the
# script stops and says what to do.
set -euo pipefail

packages=(
  # build
  cmake g++ make pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev qt6-translations-l10n
  # spreadsheet export: UNO headers and cppumaker, and the desktop Calc (which also runs
  # headless for the tests). Not libreoffice-calc-nogui: it conflicts with the desktop
  # office and cannot show the sheet it makes. The Russian language pack gives the office
  # Russian menus and questions (it follows the user's language; it replaces nothing).
  libreoffice-dev libreoffice-calc libreoffice-l10n-ru
  # tests: independent DBF writer and reader, PDF text, fonts, SQLite shell
  python3 python3-dbf python3-dbfread poppler-utils fonts-dejavu-core sqlite3
  # workbooks (.xlsx, .ods) and the tests' independent workbook writers and readers
  libzip-dev python3-openpyxl python3-xlsxwriter python3-xlwt python3-xlrd
  # .xls of other writers: Gnumeric's ssconvert (BIFF7 in the code page of a locale
  # that the tests compile with localedef)
  gnumeric locales
  # PostgreSQL: the client library, and the server the tests start a throwaway cluster of
  libpq-dev postgresql-15
  # tests: an X server, a window manager and X tools for the Calc window the export opens
  xvfb openbox x11-utils xdotool
  # fuzzing and sanitizers
  clang libclang-rt-14-dev
  # make package and package-check: the package's libraries, its icons, lintian and a
  # clean Debian 12 to install it in
  dpkg-dev fakeroot file librsvg2-bin lintian debootstrap desktop-file-utils
)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
if ! DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    --no-remove "${missing[@]}"; then
  echo >&2
  if installed libreoffice-calc-nogui || installed libreoffice-core-nogui; then
    echo "This machine has the headless LibreOffice (libreoffice-calc-nogui), which cannot" >&2
    echo "show the sheet the export makes and conflicts with the desktop Calc. Replace it" >&2
    echo "yourself if that suits you: sudo apt-get install libreoffice-calc" >&2
  else
    echo "apt could not install the packages without removing others; nothing was removed." >&2
    echo "See its message above, or run: sudo apt-get install ${missing[*]}" >&2
  fi
  exit 1
fi
