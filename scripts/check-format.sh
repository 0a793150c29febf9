#!/usr/bin/env bash
# Checks every tracked C++ file against .clang-format without changing any. Lists the
# files that differ and exits 1 if there is one.
#   scripts/check-format.sh
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null && command -v git >/dev/null || bash scripts/install-deps.sh clang
# Listed first, so a failure to list fails the check rather than passing it with nothing checked.
files=$(git ls-files -- '*.cpp' '*.hpp' '*.h' '*.cc')
[ -n "$files" ] || { echo "format: git lists no C++ files here" >&2; exit 1; }
differ=()
while IFS= read -r f; do
  clang-format --style=file --dry-run --Werror "$f" >/dev/null 2>&1 || differ+=("$f")
done <<<"$files"
if [ ${#differ[@]} -gt 0 ]; then
  printf '%s\n' "${differ[@]}"
  echo "format: ${#differ[@]} file(s) differ from .clang-format (clang-format -i FILE mends one)" >&2
  exit 1
fi
echo "format: every tracked C++ file follows .clang-format"
