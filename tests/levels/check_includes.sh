#!/usr/bin/env bash
# Checks every #include in src/ against the level table of src/README.md:
#   - a folder includes only its own headers and those of lower levels (never a folder of its
#     own level or above);
#   - no include climbs out of its folder with "..";
#   - SDL is included only in the backend folders (*/sdl/, */headless/) and in main/.
# Prints each offending line and fails when there is one.
set -euo pipefail
root=${1:?usage: check_includes.sh SOURCE_DIR}
cd "$root"
declare -A level
while IFS='|' read -r _ lvl folder _; do
  lvl=${lvl// /}; folder=${folder// /}; folder=${folder//\`/}; folder=${folder%/}
  [[ $lvl =~ ^[0-9]+$ ]] && level[$folder]=$lvl
done < src/README.md
[ ${#level[@]} -gt 5 ] || { echo "no level table in src/README.md"; exit 1; }
status=0
while IFS= read -r -d '' file; do
  rel=${file#src/}; own=${rel%%/*}
  [ -n "${level[$own]:-}" ] || { echo "$file: folder $own is not in the level table"; status=1; continue; }
  while IFS=: read -r line text; do
    inc=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1/' <<<"$text")
    if [[ $inc == *..* ]]; then
      echo "$file:$line: climbs out of its folder: $inc"; status=1
    elif [[ $inc == SDL* || $inc == SDL2/* ]]; then
      case $rel in */sdl/*|*/headless/*|main/*) ;; *) echo "$file:$line: SDL outside a backend: $inc"; status=1 ;; esac
    elif [[ $text == *\"* && $inc == */* ]]; then
      to=${inc%%/*}
      if [ "$to" != "$own" ]; then
        if [ -z "${level[$to]:-}" ]; then
          echo "$file:$line: $inc names no folder of the table"; status=1
        elif [ "${level[$to]}" -ge "${level[$own]}" ]; then
          echo "$file:$line: $own (level ${level[$own]}) includes $inc (level ${level[$to]})"; status=1
        fi
      fi
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find src \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
exit $status
