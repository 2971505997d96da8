#!/usr/bin/env bash
# The Debian package: built by CPack from this build folder, unpacked into a scratch root (dpkg -x), every
# installed file in place, the menu entry valid, the file types compiling, release binaries stripped,
# dependencies found by dpkg-shlibdeps, and the unpacked programs running from their installed layout (the CLI
# on a capture of its own making and a sigrok session, its remote helper and modules found, the window's
# --help and --version).
# Usage: deb.sh BUILD_DIR BUILD_TYPE [SHARED_DIR]
set -u
build=$1
build_type=$2
shared=${3:-}
for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate readelf; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/install-deps)"; exit 77; }
done
[ -x "$build/app/quorvane" ] || { echo "skipped: the window program is not built"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
no() { echo "FAIL: $*"; fail=1; }

(cd "$build" && cpack -G DEB -B "$dir/pkg" >"$dir/cpack.log" 2>&1) || { cat "$dir/cpack.log"; no "cpack"; exit 1; }
deb=$(ls "$dir"/pkg/*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { no "no .deb made"; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libzip libusb-1.0 libqt6widgets6 libqt6dbus6 libc6; do
  grep -q "$lib" <<<"$depends" || no "Depends lacks $lib: $depends"
done

# The maintainer script that re-triggers a probe already plugged in.
dpkg-deb -e "$deb" "$dir/control"
[ -x "$dir/control/postinst" ] && sh -n "$dir/control/postinst" || no "postinst missing or broken"
grep -q 'udevadm trigger --action=change --subsystem-match=usb' "$dir/control/postinst" || no "postinst does not trigger the probe"

root=$dir/root
dpkg -x "$deb" "$root"
cli=$root/usr/bin/quorvane-cli
for f in usr/bin/quorvane usr/bin/quorvane-cli \
  usr/libexec/quorvane/quorvane-cli-remote usr/libexec/quorvane/driver/instaro \
  usr/libexec/quorvane/driver/70-quorvane.rules usr/lib/udev/rules.d/70-quorvane.rules \
  usr/lib/quorvane/libquorvane-libusb.so usr/lib/quorvane/libquorvane-libzip.so \
  usr/share/applications/quorvane.desktop \
  usr/share/icons/hicolor/scalable/apps/quorvane.svg \
  usr/share/icons/hicolor/48x48/apps/quorvane.png usr/share/icons/hicolor/128x128/apps/quorvane.png \
  usr/share/mime/packages/quorvane.xml \
  usr/share/man/man1/quorvane-cli.1.gz usr/share/man/man1/quorvane.1.gz \
  usr/share/bash-completion/completions/quorvane-cli; do
  [ -s "$root/$f" ] || no "missing from the package: /$f"
done
[ ! -e "$root/usr/bin/quorvane-cli-remote" ] || no "the remote helper is in bin/"
if [ "$build_type" != Debug ]; then
  for b in usr/bin/quorvane usr/bin/quorvane-cli usr/libexec/quorvane/quorvane-cli-remote \
    usr/libexec/quorvane/driver/instaro usr/lib/quorvane/libquorvane-libusb.so \
    usr/lib/quorvane/libquorvane-libzip.so; do
    ! readelf -S "$root/$b" 2>/dev/null | grep -q '\.symtab' || no "/$b is not stripped"
  done
fi

desktop-file-validate "$root/usr/share/applications/quorvane.desktop" || no "desktop-file-validate"
grep -q '^MimeType=.*application/x-quorvane-record' "$root/usr/share/applications/quorvane.desktop" || no "no .plc type in the entry"
# The file types compile, and a record file is told by its header block even without its name.
if command -v update-mime-database >/dev/null; then
  mkdir -p "$dir/mime/packages" && cp "$root/usr/share/mime/packages/quorvane.xml" "$dir/mime/packages/"
  update-mime-database "$dir/mime" 2>"$dir/mime.log" || no "update-mime-database: $(cat "$dir/mime.log")"
  [ -f "$dir/mime/application/x-quorvane-record.xml" ] || no "the record-file type did not compile"
  grep -q 'x-quorvane-record' "$dir/mime/magic" || no "no magic for the record file's header block"
  if command -v gio >/dev/null; then
    "$cli" simulate negotiate -o "$dir/unnamed" --seconds 1 >/dev/null
    type=$(XDG_DATA_DIRS="$dir:/usr/share" gio info -a standard::content-type "$dir/unnamed" | sed -n 's/.*content-type: //p')
    [ "$type" = application/x-quorvane-record ] || no "a record file without its name is '$type'"
  fi
fi
completion=$root/usr/share/bash-completion/completions/quorvane-cli
bash -n "$completion" || no "completion script"
# Completion of the last word of each line (after the bar: what it must offer).
while IFS='|' read -r line want; do
  read -ra words <<<"$line"
  got=$(bash -c "source '$completion'; COMP_WORDS=(\"\$@\"); COMP_CWORD=\$((\$# - 1)); _quorvane_cli; echo \"\${COMPREPLY[*]}\"" _ "${words[@]}")
  [ "$got" = "$want" ] || no "completion of '$line': '$got', not '$want'"
done <<'CASES'
quorvane-cli im|import
quorvane-cli help st|stats stitch
quorvane-cli import --c|--cc1 --cc2
quorvane-cli stitch -|-h --help --through -o --force
quorvane-cli simulate ne|negotiate
quorvane-cli remote s|stop
quorvane-cli decode x.plc --format j|jsonl
quorvane-cli export x.plc --items s|samples
CASES
for page in quorvane-cli quorvane; do
  zcat "$root/usr/share/man/man1/$page.1.gz" | head -5 | grep -qi "^\.TH \"*$page" || no "$page.1 is no manual page"
done
zcat "$root/usr/share/man/man1/quorvane-cli.1.gz" | grep -q '^\.SS import' || no "quorvane-cli.1 does not describe import"

# The unpacked programs run from their installed layout.
"$cli" simulate negotiate -o "$dir/sim.plc" --seconds 2 >/dev/null || no "unpacked CLI: simulate"
n=$("$cli" decode "$dir/sim.plc" --format jsonl | wc -l)
[ "$n" -ge 6 ] || no "unpacked CLI decoded $n messages"
[ "$("$cli" decode "$dir/sim.plc")" = "$("$build/cli/quorvane-cli" decode "$dir/sim.plc")" ] || no "unpacked CLI decodes otherwise"
sr=$(ls "$shared"/captures/*.sr 2>/dev/null | head -1)
if [ -n "$sr" ]; then
  "$cli" decode "$sr" >/dev/null 2>"$dir/err" || no "unpacked CLI on $sr: $(cat "$dir/err")"
fi
env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS "$cli" remote stop >/dev/null 2>"$dir/err"
! grep -q "is missing" "$dir/err" || no "unpacked CLI does not find its remote helper: $(cat "$dir/err")"
# The USB module in lib/quorvane: where the built CLI can start the USB library, so can the unpacked one.
usb_fault="USB library could not be started"
if ! timeout 20 "$build/cli/quorvane-cli" capture -o "$dir/usb.plc" --seconds 1 2>&1 | grep -q "$usb_fault"; then
  ! timeout 20 "$cli" capture -o "$dir/usb2.plc" --seconds 1 2>&1 | grep -q "$usb_fault" || no "unpacked CLI does not find its USB module"
fi
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb)
"${nodisplay[@]}" "$root/usr/bin/quorvane" --help | grep -q "^usage: quorvane" || no "quorvane --help"
"${nodisplay[@]}" "$root/usr/bin/quorvane" --version | grep -q "^quorvane [0-9]" || no "quorvane --version"
exit $fail
