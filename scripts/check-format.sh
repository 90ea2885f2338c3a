#!/usr/bin/env bash
# Checks that the C++ sources are laid out as .clang-format says; fails and names the
# files that are not. With --fix, formats them in place instead.
#   scripts/check-format.sh [--fix]
# Covered: every .h and .cpp of game/ pictures/ intro/ sound/ platform/ launcher/
# tools/ bench/ tests/ and their subfolders (ports/ holds no C++ of its own; the
# browser host is platform/host_web/). Tables laid out by hand are fenced with
# // clang-format off and on. The layout is that of clang-format 14 (Debian 12);
# without it the check is skipped (exit 77).
set -euo pipefail
cd "$(dirname "$0")/.."

format=
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null && "$candidate" --version | grep -q 'version 14\.'; then
    format=$candidate
    break
  fi
done
if [ -z "$format" ]; then
  echo "check-format.sh: clang-format 14 is not installed; not checked" >&2
  exit 77
fi

mapfile -t files < <(find game pictures intro sound platform launcher tools bench tests -type f \
  \( -name '*.h' -o -name '*.cpp' \) | LC_ALL=C sort)

if [ "${1:-}" = --fix ]; then
  "$format" -i --style=file "${files[@]}"
  exit 0
fi

unformatted=()
for f in "${files[@]}"; do
  if ! "$format" --style=file --dry-run --Werror "$f" >/dev/null 2>&1; then unformatted+=("$f"); fi
done
if [ ${#unformatted[@]} -gt 0 ]; then
  printf 'not formatted: %s\n' "${unformatted[@]}"
  echo "${#unformatted[@]} of ${#files[@]} files differ from .clang-format; scripts/check-format.sh --fix formats them"
  exit 1
fi
echo "all ${#files[@]} files formatted"
