#!/usr/bin/env bash
# Installs the build into a folder of its own and checks what a desktop needs there:
# the program (which answers --version, finds its font and loads its online module),
# the desktop entry and the AppStream metainfo (each passing its validator) and the
# icons at their sizes.
#   tests/app/install_tree.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
id=org.tolvane.Tolvane
for tool in desktop-file-validate appstreamcli; do
  [ -n "$(command -v "$tool")" ] ||
    { echo "install tree: needs $tool (apt-get install desktop-file-utils appstream)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/usr
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

fail() { echo "install tree: $*" >&2; exit 1; }
for f in bin/tolvane share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
  share/icons/hicolor/256x256/apps/$id.png share/icons/hicolor/512x512/apps/$id.png; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
[ -x "$prefix/bin/tolvane" ] || fail "bin/tolvane cannot be run"

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "the desktop entry does not validate"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || fail "the metainfo does not validate"

# A PNG's width and height are the two big-endian words after its IHDR tag.
for size in 256 512; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$dims" = "$size $size" ] || fail "$png is $dims, not $size x $size"
done

[ "$("$prefix/bin/tolvane" --version)" = "tolvane $version" ] || fail "--version does not say $version"

# The installed game draws its texts with the system's font, named by nobody.
env -u TOLVANE_FONT "$prefix/bin/tolvane" --headless --frames 2 --scene MainMenu --data-dir "$work/data" \
  --screenshot "$work/shot.png" >"$work/out.txt" 2>&1 || { cat "$work/out.txt"; fail "the installed game did not run"; }
if grep -q "no font" "$work/out.txt" "$work/data/tolvane.log"; then fail "the installed game finds no font"; fi
# Against a services server it loads its online module from the install (the server
# here is unreachable: the game plays on and keeps its writes for later).
"$prefix/bin/tolvane" --headless --frames 2 --scene MainMenu --data-dir "$work/online" \
  --services http://127.0.0.1:1 >"$work/online.txt" 2>&1 ||
  { cat "$work/online.txt"; fail "the installed game did not load its online services"; }
echo "install tree: program, online module, desktop entry, metainfo and icons in place and valid"
