#!/usr/bin/env bash
# Checks the layering the three builds (Linux, browser, Windows) all rely on:
#  - the game (game/, pictures/, intro/, sound/) includes only platform/graph/graph.h,
#    platform/pc/pc.h and the headers they include, each other's headers and the C++
#    standard library;
#  - the libraries below the game include of ours only their own headers and those of
#    the libraries they link: the machine nothing else, the graphics library the
#    machine's, the PC services both (no host's, no game's);
#  - only the desktop host (platform/host_sdl/) includes SDL among the program's sources.
# Fails naming every file and include that breaks a rule.
#   scripts/check-boundaries.sh
set -euo pipefail
cd "$(dirname "$0")/.."

game_folders=(game pictures intro sound)
interfaces=(platform/graph/graph.h platform/pc/pc.h)

standard_headers=" algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex
  concepts condition_variable coroutine deque exception execution filesystem format forward_list fstream
  functional future initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale
  map memory memory_resource mutex new numbers numeric optional ostream queue random ranges ratio regex
  scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept stop_token
  streambuf string string_view syncstream system_error thread tuple type_traits typeindex typeinfo
  unordered_map unordered_set utility valarray variant vector version
  cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal cstdarg cstddef
  cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype
  assert.h ctype.h errno.h fenv.h float.h inttypes.h limits.h locale.h math.h setjmp.h signal.h stdarg.h
  stddef.h stdint.h stdio.h stdlib.h string.h time.h uchar.h wchar.h wctype.h "

# The quoted includes of a file, one a line.
quoted_includes() { sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$1"; }

# What the game may include from platform/: the interfaces and, transitively, what they include.
allowed=" "
pending=("${interfaces[@]}")
while [ ${#pending[@]} -gt 0 ]; do
  header=${pending[0]}
  pending=("${pending[@]:1}")
  [[ $allowed == *" $header "* ]] && continue
  allowed+="$header "
  while IFS= read -r inc; do pending+=("$inc"); done < <(quoted_includes "$header")
done

shown=$(echo $allowed | sed 's/ /, /g')

failures=0
fail() {
  echo "$1"
  failures=$((failures + 1))
}

while IFS= read -r file; do
  while IFS=: read -r line text; do
    if [[ $text =~ \#[[:space:]]*include[[:space:]]*\"([^\"]*)\" ]]; then
      inc=${BASH_REMATCH[1]}
      case $inc in
        game/* | pictures/* | intro/* | sound/*) continue ;;
      esac
      [[ $allowed == *" $inc "* ]] && continue
      fail "$file:$line: includes \"$inc\"; the game sees only $shown and its own headers"
    elif [[ $text =~ \#[[:space:]]*include[[:space:]]*\<([^\>]*)\> ]]; then
      inc=${BASH_REMATCH[1]}
      [[ $standard_headers == *[[:space:]]"$inc"[[:space:]]* ]] && continue
      fail "$file:$line: includes <$inc>, not a header of the C++ standard library"
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find "${game_folders[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) | LC_ALL=C sort)

# Each library below the game and the folders of ours it may include besides its own.
lower_layers=("platform/machine:" "platform/graph:platform/machine" "platform/pc:platform/graph platform/machine")
for layer in "${lower_layers[@]}"; do
  folder=${layer%%:*}
  others=${layer#*:}
  below=" $folder $others "
  while IFS=: read -r file line text; do
    [[ $text =~ \#[[:space:]]*include[[:space:]]*\"([^\"]*)/[^/\"]*\" ]] || continue
    [[ $below == *" ${BASH_REMATCH[1]} "* || $below == *" ${BASH_REMATCH[1]%/*} "* ]] && continue
    fail "$file:$line: includes \"${text#*\"}; of ours $folder/ sees only itself${others:+ and $others}"
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$folder" --include='*.h' --include='*.cpp' |
           LC_ALL=C sort || true)
done

while IFS=: read -r file line _; do
  fail "$file:$line: includes SDL; only the desktop host (platform/host_sdl/) does"
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]SDL' \
           "${game_folders[@]}" platform launcher tools --include='*.h' --include='*.cpp' |
         grep -v '^platform/host_sdl/' | LC_ALL=C sort || true)

if [ "$failures" -gt 0 ]; then
  echo "$failures include(s) cross a boundary"
  exit 1
fi
echo "the game includes only $shown, its own headers and the standard library;" \
  "the machine, graphics and PC services nothing above them; SDL only in platform/host_sdl/"
