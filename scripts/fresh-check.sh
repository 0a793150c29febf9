#!/usr/bin/env bash
# The README's commands on a fresh Debian 12, as a new player and a new developer meet
# them: a minimal Debian 12 root made with debootstrap, a clone of the commit under
# test inside it, and in the README's order: the game (headless for a few hundred
# frames, then in a window under Xvfb for a screenshot, and with no display, which must
# say so), then the test command. Nothing of this machine reaches the root but what
# any machine on its network has: name resolution, the system's CA certificates, and
# the apt and npm proxy settings the environment names.
#
#   scripts/fresh-check.sh [--then COMMAND] [COMMIT]
#
# COMMIT defaults to HEAD; --then runs COMMAND in the clone after the README's commands
# (CI's further checks). The Debian base is cached by the date it was made in
# $TOLVANE_FRESH_CACHE (default ~/.cache/tolvane-fresh) and kept a week; it holds only
# what debootstrap makes, never the project's packages. The screenshot and the logs
# are kept in $FRESH_OUT when it is set, the root itself (unmounted) with FRESH_KEEP=1.
# Needs root, or sudo; exits 3 on a machine that allows no mounts.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
then_cmd=
while [ $# -gt 0 ]; do
  case $1 in
  --then)
    then_cmd=$2
    shift 2
    ;;
  -h | --help)
    awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
    exit 0
    ;;
  *) break ;;
  esac
done
commit=$(git rev-parse --verify "${1:-HEAD}^{commit}")

if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "fresh-check: needs root or sudo (it mounts and chroots)" >&2; exit 1; }
  exec sudo --preserve-env=TOLVANE_FRESH_CACHE,FRESH_OUT,FRESH_KEEP,http_proxy,https_proxy,no_proxy,HTTP_PROXY,HTTPS_PROXY,NO_PROXY \
    bash "$0" ${then_cmd:+--then "$then_cmd"} "$commit"
fi
say() { echo "fresh-check: $*"; }
fail() {
  echo "fresh-check: FAILED: $*" >&2
  exit 1
}
# A machine that allows no mounts (some containers) cannot hold such a root: said
# apart, with status 3, so a caller can tell it from a failed check.
probe=$(mktemp -d)
if ! mount -t tmpfs fresh-check-probe "$probe" 2>"$probe.err"; then
  echo "fresh-check: this machine allows no mounts, so no fresh root can be made here: $(cat "$probe.err")" >&2
  rm -rf "$probe" "$probe.err"
  exit 3
fi
umount "$probe" && rm -rf "$probe" "$probe.err"
command -v debootstrap >/dev/null || {
  say "installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null ||
    { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap; }
}

# The mirror this machine's own apt sources name for bookworm's main archive: one-line
# sources.list entries or deb822 .sources stanzas.
mirror() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk '$1 == "deb" { i = 2; if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
          if ($(i + 1) == "bookworm") { print $i; exit } }' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
         { uri = ""; ok = 0
           for (i = 1; i <= NF; i++) {
             if ($i ~ /^URIs:/) { split($i, a, " "); uri = a[2] }
             if ($i ~ /^Suites:/ && $i ~ /[ \t]bookworm([ \t]|$)/) ok = 1 }
           if (ok && uri != "") { print uri; exit } }' "$f"
  done
}
url=$(mirror | head -1)
[ -n "$url" ] || fail "this machine's apt sources name no bookworm mirror to make the root from"

cache=${TOLVANE_FRESH_CACHE:-${HOME:-/root}/.cache/tolvane-fresh}
mkdir -p "$cache"
base=$(find "$cache" -maxdepth 1 -name 'bookworm-minbase-*.tar.gz' -mtime -7 | sort | tail -1)
work=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-fresh.XXXXXX")
root=$work/root
out=${FRESH_OUT:-$work/out}
mkdir -p "$out"
mounted=()
cleanup() {
  local status=$? m
  # Whatever the root still runs (a server a failed test left) holds its mounts.
  if [ -d "$root/proc" ]; then
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
      [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ] && kill -9 "$pid" 2>/dev/null || true
    done
  fi
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    m=${mounted[i]}
    umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || echo "fresh-check: could not unmount $m" >&2
  done
  # Only a root with nothing mounted in it is removed, so no host folder is reached.
  if [ -n "${FRESH_KEEP:-}" ]; then
    echo "fresh-check: the root is kept in $root (FRESH_KEEP)" >&2
  elif ! grep -q " $root/" /proc/mounts; then
    rm -rf "$root"
  else
    echo "fresh-check: $root still has mounts; left in place" >&2
  fi
  [ -n "${FRESH_OUT:-}" ] || [ -n "${FRESH_KEEP:-}" ] || rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -z "$base" ]; then
  base=$cache/bookworm-minbase-$(date -u +%Y%m%d).tar.gz
  say "making a Debian 12 base from $url"
  debootstrap --variant=minbase bookworm "$root" "$url" >"$work/debootstrap.log" 2>&1 ||
    { tail -20 "$work/debootstrap.log" >&2; fail "debootstrap did not make the root"; }
  tar -C "$root" -czf "$base.part" . && mv "$base.part" "$base"
  find "$cache" -maxdepth 1 -name 'bookworm-minbase-*.tar.gz' ! -path "$base" -delete
else
  say "using the Debian 12 base $(basename "$base")"
  mkdir -p "$root"
  tar -C "$root" -xzf "$base"
fi

# What any machine on this network has.
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
if [ -f /etc/ssl/certs/ca-certificates.crt ]; then
  # Where Debian's ca-certificates adds local ones, so its own install keeps them too.
  mkdir -p "$root/usr/local/share/ca-certificates" "$root/etc/ssl/certs"
  cp /etc/ssl/certs/ca-certificates.crt "$root/usr/local/share/ca-certificates/this-network.crt"
  cp /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/certs/ca-certificates.crt"
fi
apt-config dump 2>/dev/null | grep -iE '^Acquire::(https?|ftp)::Proxy' | sed 's/$/;/' >"$root/etc/apt/apt.conf.d/80proxy" || true
[ -s "$root/etc/apt/apt.conf.d/80proxy" ] || rm -f "$root/etc/apt/apt.conf.d/80proxy"
env_in=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 TERM=dumb
  NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt)
for v in http_proxy https_proxy no_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY npm_config_proxy npm_config_https_proxy \
  npm_config_registry; do
  [ -n "${!v:-}" ] && env_in+=("$v=${!v}")
done
for v in proxy https-proxy registry; do
  value=$(npm config get "$v" 2>/dev/null || true)
  case $value in "" | null | undefined | https://registry.npmjs.org/) ;; *) env_in+=("npm_config_${v//-/_}=$value") ;; esac
done

for m in proc sys dev/pts dev/shm; do
  mkdir -p "$root/$m"
  case $m in
  proc) mount -t proc proc "$root/proc" ;;
  sys) mount -t sysfs sys "$root/sys" ;;
  dev/pts) mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts" ;;
  dev/shm) mount -t tmpfs -o mode=1777 shm "$root/dev/shm" ;;
  esac
  mounted+=("$root/$m")
done

# The commit alone, as a clone brings it: no build, no node_modules, nothing ignored.
git clone -q --no-local --no-checkout "$repo" "$root/root/tolvane"
git -C "$root/root/tolvane" checkout -q "$commit"
say "checking $(git -C "$repo" log -1 --format='%h %s' "$commit" | cut -c1-72)"

inside() { # LOG COMMAND...: runs in the clone with a clean environment
  local log=$1
  shift
  chroot "$root" /usr/bin/env -i "${env_in[@]}" bash -c 'cd /root/tolvane && "$@"' inside "$@" >"$out/$log" 2>&1
}
step() { # NAME LOG COMMAND...
  local name=$1 log=$2 start=$SECONDS
  shift
  say "$name"
  inside "$@" || { tail -40 "$out/$log" >&2; fail "$name (log: $log)"; }
  say "  done in $((SECONDS - start)) s"
}

step "the game, headless, 300 frames: bash scripts/play.sh --headless --frames 300" play-headless.log \
  bash scripts/play.sh --headless --frames 300

say "the game with no display: bash scripts/play.sh"
status=0
inside play-no-display.log timeout 120 bash scripts/play.sh || status=$?
[ "$status" -eq 2 ] && grep -q "no display to open a window on: set DISPLAY, or use --headless" "$out/play-no-display.log" ||
  { tail -20 "$out/play-no-display.log" >&2; fail "a start with no display did not say so and exit 2 (status $status)"; }

# A display for the window, as a player's machine has: Xvfb is the harness's, so it
# goes again before the tests, whose own install must bring what they need.
step "a display for the window (Xvfb)" xvfb-install.log \
  bash -c 'apt-get install -y -qq --no-install-recommends xvfb xauth'
step "the game in a window: xvfb-run bash scripts/play.sh --frames 120 --screenshot" play-window.log \
  xvfb-run -a -s '-screen 0 1280x1024x24' bash scripts/play.sh --frames 120 --screenshot /root/window.png
cp "$root/root/window.png" "$out/window.png"
[ "$(head -c 8 "$out/window.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "the screenshot is no PNG"
step "the display taken away again" xvfb-remove.log \
  bash -c 'apt-get purge -y -qq xvfb xauth && apt-get autoremove -y -qq --purge'

step "the tests: bash scripts/test.sh" test.log bash scripts/test.sh
[ -z "$then_cmd" ] || step "then: $then_cmd" then.log bash -c "$then_cmd"
if [ -n "${FRESH_OUT:-}" ]; then say "passed on a fresh Debian 12 (logs and the window's screenshot in $out)"; else say "passed on a fresh Debian 12"; fi
