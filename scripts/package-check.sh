#!/usr/bin/env bash
# make package-check: checks the Debian package that `make package` built.
#
#   scripts/package-check.sh BUILD_DIR
#
# 1. Lists the package's files and checks that everything a user needs is there (the
#    program and its tools, the template, the menu entry and its icons, the manual pages
#    in English and Russian, copyright and changelog), that nothing lies outside /usr,
#    and that the binaries are stripped.
# 2. Checks the declared dependencies (Qt 6 with its Russian texts, libpq, libzip;
#    LibreOffice Calc and its Russian language pack recommended only).
# 3. Runs lintian: no errors allowed.
# 4. In a clean Debian 12 (bookworm) made by debootstrap from Debian's mirror (kept in
#    BUILD_DIR/package-check/chroot for the next run): apt installs the package with its
#    dependencies, a user starts the program as the menu entry does (offscreen, for a few
#    seconds) and its data folder appears in their home; apt removes it and nothing of
#    the package stays. When no mirror can be reached, says so and checks what it can
#    without one: the package unpacked into a folder (dpkg -x) and its tools run there.
#
# Needs root for the chroot (debootstrap, mount). Exits non-zero on the first failure.
set -euo pipefail

build=${1:-build}
build=$(cd "$build" && pwd)
version=$(sed -n 's/^project(zelmo VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../CMakeLists.txt")
arch=$(dpkg --print-architecture)
deb="$build/zelmo_${version}_${arch}.deb"
work="$build/package-check"
mkdir -p "$work"

step() { printf '\n== %s\n' "$*"; }
fail() { echo "ОШИБКА: $*" >&2; exit 1; }

[ -f "$deb" ] || fail "нет пакета $deb: сначала make package"
step "Пакет $deb ($(du -h "$deb" | cut -f1))"

step "Содержимое"
dpkg-deb -c "$deb" | tee "$work/contents.txt" | awk '{print $1, $6}'
files=$(awk '{print $6}' "$work/contents.txt" | sed 's|^\./|/|')
expected=(
  /usr/bin/zelmo /usr/bin/zelmo-db /usr/bin/zelmo-table /usr/bin/zelmo-dbf
  /usr/share/zelmo/form1.lrf
  /usr/share/applications/zelmo.desktop
  /usr/share/icons/hicolor/scalable/apps/zelmo.svg
  /usr/share/doc/zelmo/copyright /usr/share/doc/zelmo/changelog.gz
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/zelmo.png")
done
for page in zelmo zelmo-db zelmo-table zelmo-dbf; do
  expected+=("/usr/share/man/man1/$page.1.gz" "/usr/share/man/ru/man1/$page.1.gz")
done
for f in "${expected[@]}"; do
  grep -qx "$f" <<<"$files" || fail "в пакете нет $f"
done
outside=$(grep -v -e '^/$' -e '^/usr/' -e '^/usr$' <<<"$files" || true)
[ -z "$outside" ] || fail "файлы вне /usr: $outside"
echo "все ${#expected[@]} нужных файлов на месте, ничего вне /usr"

unpacked="$work/unpacked"
rm -rf "$unpacked"
dpkg-deb -x "$deb" "$unpacked"
for tool in zelmo zelmo-db zelmo-table zelmo-dbf; do
  file "$unpacked/usr/bin/$tool" | grep -q ', stripped' || fail "$tool не очищен от отладочных символов"
done
grep -qx 'Name=Зельмо — сметчик' "$unpacked/usr/share/applications/zelmo.desktop" ||
  fail "у пункта меню не то название"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$unpacked/usr/share/applications/zelmo.desktop"
fi
for png in "$unpacked"/usr/share/icons/hicolor/*/apps/zelmo.png; do
  size=$(basename "$(dirname "$(dirname "$png")")")
  file "$png" | grep -q ", ${size/x/ x }," || fail "$png не размера $size"
done
zcat "$unpacked/usr/share/man/ru/man1/zelmo.1.gz" | grep -q 'XDG_DATA_HOME' ||
  fail "русская страница руководства zelmo не говорит, где лежит база"
echo "программы очищены, пункт меню, значки и страницы руководства в порядке"

step "Зависимости"
dpkg-deb -f "$deb" Package Version Architecture Depends Recommends Suggests | tee "$work/control.txt"
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
for p in libqt6widgets6 libqt6sql6 libqt6sql6-sqlite qt6-qpa-plugins qt6-translations-l10n \
         libpq5 libzip4 libsqlite3-0; do
  grep -qE "(^|, )$p( |,|$)" <<<"$depends" || fail "в Depends нет $p"
done
for p in libreoffice-calc libreoffice-l10n-ru; do
  grep -qE "(^|, )$p( |,|$)" <<<"$recommends" || fail "в Recommends нет $p"
  ! grep -qE "(^|, )$p( |,|$)" <<<"$depends" || fail "$p не должен быть обязательным"
done
echo "зависимости объявлены"

step "lintian"
lintian --fail-on error --info "$deb" | tee "$work/lintian.txt"
echo "lintian: ошибок нет"

step "Установка, запуск и удаление в чистом Debian 12"
chroot_dir="$work/chroot"
if [ ! -x "$chroot_dir/usr/bin/apt-get" ]; then
  rm -rf "$chroot_dir.new"
  if ! debootstrap --variant=minbase bookworm "$chroot_dir.new" http://deb.debian.org/debian \
      >"$work/debootstrap.log" 2>&1; then
    echo "Зеркало Debian недоступно (debootstrap: $(tail -1 "$work/debootstrap.log"))."
    echo "Чистая система не собрана; проверено то, что можно без неё:"
    LD_LIBRARY_PATH='' "$unpacked/usr/bin/zelmo" --version
    "$unpacked/usr/bin/zelmo-db" --help >/dev/null
    "$unpacked/usr/bin/zelmo-table" 2>&1 | grep -q 'Использование' || fail "zelmo-table не запускается"
    echo "программы из распакованного пакета запускаются; установка через apt не проверена"
    exit 0
  fi
  mv "$chroot_dir.new" "$chroot_dir"
fi

# A copy of the clean system for this run, so that every run starts clean.
root="$work/root"
cleanup() {
  for m in "$root/proc" "$root/dev/pts" "$root/dev"; do
    mountpoint -q "$m" 2>/dev/null && umount -l "$m"
  done
  rm -rf "$root"
}
cleanup
trap cleanup EXIT
cp -a "$chroot_dir" "$root"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

in_root apt-get update -qq
in_root apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")" \
  >"$work/install.log" 2>&1 || { tail -30 "$work/install.log"; fail "apt не установил пакет"; }
echo "установлен: $(in_root dpkg-query -W -f='${Package} ${Version} ${Status}' zelmo)"
in_root zelmo --version

# An estimator's first start, as the menu entry's Exec line does it, without a screen.
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/zelmo.desktop")
in_root useradd -m smetchik
set +e
chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/home/smetchik LANG=C.UTF-8 \
  QT_QPA_PLATFORM=offscreen /usr/sbin/runuser -u smetchik -- timeout 8 $exec_line \
  >"$work/start.log" 2>&1
rc=$?
set -e
[ $rc -eq 124 ] || { cat "$work/start.log"; fail "программа завершилась сама (код $rc)"; }
echo "программа запустилась и работала, пока её не остановили"
home="$root/home/smetchik"
[ -f "$home/.local/share/zelmo/form1.lrf" ] || fail "шаблон не скопирован в папку данных"
[ -d "$home/.config/zelmo" ] || fail "нет папки настроек"
[ ! -e "$root/usr/bin/zelmo.db" ] || fail "база появилась рядом с программой"
echo "папка данных ~/.local/share/zelmo с шаблоном и папка настроек ~/.config/zelmo созданы"

in_root apt-get remove -y -qq zelmo >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "apt не удалил пакет"; }
for f in "${expected[@]}"; do
  [ ! -e "$root$f" ] || fail "после удаления остался $f"
done
in_root dpkg-query -W -f='${Status}\n' zelmo 2>/dev/null | grep -q 'installed' &&
  fail "пакет числится установленным после удаления"
[ -f "$home/.local/share/zelmo/form1.lrf" ] || fail "удаление пакета задело данные пользователя"
echo "удалён чисто; данные пользователя остались в его папке"

step "Пакет в порядке"
