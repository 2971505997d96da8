#!/usr/bin/env bash
# The Debian package: built by CPack from this build folder, unpacked into a scratch root, every installed file
# in place, the menu entry valid, binaries stripped, dependencies found by dpkg-shlibdeps, and the unpacked
# programs run (the CLI on a capture, the window's --help and --version, the remote helper found in libexec).
# Usage: deb.sh BUILD_DIR [SHARED_DIR]
set -u
build=$1
shared=${2:-}
for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate; do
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

root=$dir/root
dpkg -x "$deb" "$root"
for f in usr/bin/quorvane usr/bin/quorvane-cli \
  usr/libexec/quorvane/quorvane-cli-remote usr/libexec/quorvane/driver/instaro \
  usr/lib/udev/rules.d/70-quorvane.rules \
  usr/share/applications/quorvane.desktop \
  usr/share/icons/hicolor/scalable/apps/quorvane.svg \
  usr/share/icons/hicolor/48x48/apps/quorvane.png usr/share/icons/hicolor/128x128/apps/quorvane.png \
  usr/share/mime/packages/quorvane.xml \
  usr/share/man/man1/quorvane-cli.1 usr/share/man/man1/quorvane.1 \
  usr/share/bash-completion/completions/quorvane-cli; do
  [ -s "$root/$f" ] || no "missing from the package: /$f"
done
[ ! -e "$root/usr/bin/quorvane-cli-remote" ] || no "the remote helper is in bin/"
for b in usr/bin/quorvane usr/bin/quorvane-cli usr/libexec/quorvane/quorvane-cli-remote; do
  file -b "$root/$b" | grep -q ", stripped" || no "/$b is not stripped: $(file -b "$root/$b")"
done

desktop-file-validate "$root/usr/share/applications/quorvane.desktop" || no "desktop-file-validate"
grep -q '^MimeType=.*application/x-quorvane-record' "$root/usr/share/applications/quorvane.desktop" || no "no .plc type in the entry"
# The file types compile, and a record file is told by its header block even without its name.
if command -v update-mime-database >/dev/null; then
  mkdir -p "$dir/mime/packages" && cp "$root/usr/share/mime/packages/quorvane.xml" "$dir/mime/packages/"
  update-mime-database "$dir/mime" 2>"$dir/mime.log" || no "update-mime-database: $(cat "$dir/mime.log")"
  [ -f "$dir/mime/application/x-quorvane-record.xml" ] || no "the record-file type did not compile"
  grep -q 'x-quorvane-record' "$dir/mime/magic" || no "no magic for the record file's header block"
fi
bash -n "$root/usr/share/bash-completion/completions/quorvane-cli" || no "completion script"
words=$(bash -c "source '$root/usr/share/bash-completion/completions/quorvane-cli'; COMP_WORDS=(quorvane-cli im); COMP_CWORD=1; _quorvane_cli; echo \${COMPREPLY[*]}")
[ "$words" = import ] || no "completion of 'im': '$words'"
words=$(bash -c "source '$root/usr/share/bash-completion/completions/quorvane-cli'; COMP_WORDS=(quorvane-cli import --c); COMP_CWORD=2; _quorvane_cli; echo \${COMPREPLY[*]}")
[ "$words" = "--cc1 --cc2" ] || no "completion of 'import --c': '$words'"
head -c 200 "$root/usr/share/man/man1/quorvane-cli.1" | grep -q '^\.TH QUORVANE-CLI' || no "quorvane-cli.1 is no manual page"
grep -q 'import' "$root/usr/share/man/man1/quorvane-cli.1" || no "quorvane-cli.1 does not describe import"

# The unpacked programs run.
cli=$root/usr/bin/quorvane-cli
"$cli" simulate negotiate -o "$dir/sim.plc" --seconds 2 >/dev/null || no "unpacked CLI: simulate"
n=$("$cli" decode "$dir/sim.plc" --format jsonl | wc -l)
[ "$n" -ge 6 ] || no "unpacked CLI decoded $n messages"
sr=$(ls "$shared"/captures/*.sr 2>/dev/null | head -1)
if [ -n "$sr" ]; then
  "$cli" decode "$sr" >/dev/null || no "unpacked CLI on $sr"
fi
env -u DBUS_SESSION_BUS_ADDRESS "$cli" remote stop >/dev/null 2>"$dir/err"
! grep -q "is missing" "$dir/err" || no "unpacked CLI does not find its remote helper: $(cat "$dir/err")"
env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/quorvane" --help | grep -q "usage: quorvane" || no "quorvane --help"
env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/quorvane" --version | grep -q "^quorvane [0-9]" || no "quorvane --version"
exit $fail
