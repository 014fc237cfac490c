#!/usr/bin/env bash
# Checks a built package: its files, its dependencies, the desktop entry (desktop-file-validate),
# the udev rule, and that every program starts from the unpacked package and reports the
# package's version. Exits 1 at the first failure, saying which.
set -euo pipefail
deb=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
fail() { echo "package check FAILED: $*" >&2; exit 1; }

dpkg-deb -x "$deb" "$tree"
dpkg-deb -e "$deb" "$tree/DEBIAN"
version=$(dpkg-deb -f "$deb" Version)

for file in usr/bin/DAZIrarav usr/bin/dazirarav-cli usr/bin/module-sim \
            usr/share/applications/dazirarav.desktop \
            usr/share/icons/hicolor/scalable/apps/dazirarav.svg \
            usr/lib/udev/rules.d/70-dazirarav.rules DEBIAN/postinst DEBIAN/postrm; do
    [ -e "$tree/$file" ] || fail "$file is missing"
done

# dpkg-shlibdeps found the libraries the programs link; the plug-ins loaded at run time are named.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt5core5a libqt5widgets5 libqt5serialport5 libqt5serialbus5 libqt5serialbus5-plugins \
               libqt5sql5-sqlite libssl3 libc6; do
    grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done

desktop="$tree/usr/share/applications/dazirarav.desktop"
desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$tree/usr/bin/$exec_program" ] || fail "the desktop entry starts $exec_program, which is not in usr/bin"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -e "$tree/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the desktop entry's icon $icon is missing"

rules="$tree/usr/lib/udev/rules.d/70-dazirarav.rules"
grep -q 'TAG+="uaccess"' "$rules" || fail "the udev rule gives no uaccess"
! grep -q 'MODE=' "$rules" || fail "the udev rule sets a mode: access goes to the seat's user only"

# No display: the window answers --version before it needs one.
for program in DAZIrarav dazirarav-cli module-sim; do
    answer=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$tree/usr/bin/$program" --version) ||
        fail "$program --version failed"
    [ "$answer" = "$program $version" ] || fail "$program --version says \"$answer\", not \"$program $version\""
done
"$tree/usr/bin/dazirarav-cli" --help | grep -q '^用法：dazirarav-cli COMMAND' || fail "dazirarav-cli --help"
"$tree/usr/bin/dazirarav-cli" version --help | grep -q '^用法：dazirarav-cli version LINK' ||
    fail "dazirarav-cli version --help"
env -u DISPLAY "$tree/usr/bin/DAZIrarav" --help | grep -q '^usage: DAZIrarav' || fail "DAZIrarav --help"

echo "package check passed: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"
