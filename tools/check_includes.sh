#!/bin/sh
# The include rules of the source folders (docs/ARCHITECTURE.md, "Who may include what").
# Usage: tools/check_includes.sh [ROOT]    check the tree at ROOT (default: the project's)
#        tools/check_includes.sh --self-test   plant bad includes in a scratch tree and make
#                                              sure each one is reported
# Prints each include that breaks a rule as FILE:LINE and exits 1 when there is one.
set -u
here=$(cd "$(dirname "$0")" && pwd)

# What a folder's files may include of the project: whole folders, or single headers.
allowed() {
  case $1 in
  fonts) echo "fonts" ;;
  pc) echo "pc fonts" ;;
  line) echo "line pc fonts" ;;
  core) echo "core pc" ;;
  display) echo "display core pc fonts" ;;
  atascii) echo "atascii display core pc fonts" ;;
  vt100) echo "vt100 display core pc fonts" ;;
  shell) echo "shell atascii vt100 display core pc fonts" ;;
  fliptx) echo "fliptx fonts atascii/tables.h core/translation_mode.h" ;;
  frontends) echo "frontends pc fonts" ;;
  app) echo "app shell atascii vt100 display core pc fonts frontends line/open.h line/transfer.h fliptx/option_table.h" ;;
  esac
}
# The program's folders reach the host only through pc/: of the system's headers they include
# the C++ standard library alone (no header ending in .h: no SDL, termios, unistd, png...).
program_folder() {
  case $1 in core | display | atascii | vt100 | shell) return 0 ;; esac
  return 1
}
# Headers of the window and the terminal that pc/ must not know.
frontend_header() {
  case $1 in SDL.h | SDL2/* | termkey.h | gif_lib.h) return 0 ;; esac
  return 1
}

check() {
  root=$1
  bad=0
  for folder in fonts pc line core display atascii vt100 shell fliptx frontends app; do
    [ -d "$root/$folder" ] || continue
    rules=$(allowed "$folder")
    for file in $(cd "$root" && find "$folder" -type f \( -name '*.cpp' -o -name '*.h' \) | sort); do
      grep -n '^[[:space:]]*#[[:space:]]*include' "$root/$file" >"$scratch/lines" || continue
      while IFS= read -r line; do
        number=${line%%:*}
        text=${line#*:}
        case $text in
        *'"'*)
          target=${text#*\"}
          target=${target%%\"*}
          ok=""
          for rule in $rules; do
            case $target in "$rule" | "$rule"/*) ok=1 ;; esac
          done
          if [ -z "$ok" ]; then
            echo "$file:$number: includes \"$target\"; $folder/ may include: $rules"
            bad=1
          fi
          ;;
        *'<'*)
          target=${text#*<}
          target=${target%%>*}
          if program_folder "$folder"; then
            case $target in *.h)
              echo "$file:$number: includes <$target>; the program reaches the host through pc/ only"
              bad=1
              ;;
            esac
          elif [ "$folder" = pc ] && frontend_header "$target"; then
            echo "$file:$number: includes <$target>; pc/ knows no front end"
            bad=1
          fi
          ;;
        esac
      done <"$scratch/lines"
    done
  done
  return $bad
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

if [ "${1:-}" = "--self-test" ]; then
  tree="$scratch/tree"
  mkdir -p "$tree/frontends/tty" "$tree/shell" "$tree/pc" "$tree/fliptx" "$tree/atascii" \
    "$tree/line" "$tree/app"
  printf '#include "pc/pc.h"\n#include "core/glyphex.h"\n' >"$tree/frontends/tty/planted.cpp"
  printf '#include "core/glyphex.h"\n#include <cstdio>\n#include <SDL.h>\n' >"$tree/shell/planted.cpp"
  printf '#include <termkey.h>\n#include <termios.h>\n' >"$tree/pc/planted.cpp"
  printf '#include "atascii/tables.h"\n#include "atascii/screen.h"\n' >"$tree/fliptx/planted.cpp"
  printf '#include "vt100/reset.h"\n' >"$tree/atascii/planted.h"
  printf '#include "pc/line.h"\n#include "line/backends.h"\n' >"$tree/pc/planted.h"
  printf '#include "pc/serial.h"\n#include "shell/host_line.h"\n' >"$tree/line/planted.cpp"
  printf '#include "line/open.h"\n#include "line/fd.h"\n' >"$tree/app/planted.cpp"
  printf '#include "line/open.h"\n' >"$tree/frontends/tty/planted.h"
  out=$(check "$tree")
  status=$?
  expected='frontends/tty/planted.cpp:2: includes "core/glyphex.h"
shell/planted.cpp:3: includes <SDL.h>
pc/planted.cpp:1: includes <termkey.h>
fliptx/planted.cpp:2: includes "atascii/screen.h"
atascii/planted.h:1: includes "vt100/reset.h"
pc/planted.h:2: includes "line/backends.h"
line/planted.cpp:2: includes "shell/host_line.h"
app/planted.cpp:2: includes "line/fd.h"
frontends/tty/planted.h:1: includes "line/open.h"'
  fail=0
  [ $status -eq 1 ] || { echo "self-test: the planted tree passed"; fail=1; }
  echo "$expected" | while IFS= read -r want; do
    echo "$out" | grep -qF "$want" || { echo "self-test: not reported: $want"; exit 1; }
  done || fail=1
  [ "$(echo "$out" | wc -l)" -eq 9 ] || { echo "self-test: reports beyond the planted ones:"; echo "$out"; fail=1; }
  [ $fail -eq 0 ] && echo "self-test: every planted include was reported"
  exit $fail
fi

check "${1:-$here/..}"
