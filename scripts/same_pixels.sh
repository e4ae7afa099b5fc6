#!/usr/bin/env bash
# Shows that two builds of the program draw the same: renders every drawing of a folder as a
# picture (at a landscape and a portrait size) and as a movie, with each program, and compares
# the pictures byte for byte and the movies frame by frame (FFmpeg's per-frame MD5).
#   scripts/same_pixels.sh OLD_PROGRAM NEW_PROGRAM DRAWINGS_DIR [OUT_DIR]
# Prints one line per difference and "same pixels: N pictures, M movies" when there is none.
set -euo pipefail
old=${1:?usage: same_pixels.sh OLD_PROGRAM NEW_PROGRAM DRAWINGS_DIR [OUT_DIR]}
new=${2:?missing NEW_PROGRAM}
drawings=${3:?missing DRAWINGS_DIR}
out=${4:-$(mktemp -d)}
command -v ffmpeg >/dev/null || { echo "same_pixels.sh: ffmpeg is missing"; exit 1; }
mkdir -p "$out/old" "$out/new"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
status=0 pictures=0 movies=0
for drawing in "$drawings"/*.json; do
  name=$(basename "$drawing" .json)
  for size in 1280x800 800x1280; do
    for side in old new; do
      exe=$old; [ $side = new ] && exe=$new
      "$exe" render "$drawing" "$out/$side/$name-$size.png" --size "$size" >/dev/null 2>&1 \
        || { echo "render failed: $side program, $name at $size"; status=1; }
    done
    pictures=$((pictures + 1))
    cmp -s "$out/old/$name-$size.png" "$out/new/$name-$size.png" \
      || { echo "differs: $name at $size"; status=1; }
  done
  for side in old new; do
    exe=$old; [ $side = new ] && exe=$new
    if "$exe" export "$drawing" "$out/$side/$name.mp4" --size 320x200 --duration 2 >/dev/null 2>&1; then
      ffmpeg -v error -i "$out/$side/$name.mp4" -f framemd5 - | grep -v '^#' >"$out/$side/$name.frames"
    else
      echo "export failed: $side program, $name"; status=1
    fi
  done
  movies=$((movies + 1))
  cmp -s "$out/old/$name.frames" "$out/new/$name.frames" \
    || { echo "differs: the movie of $name"; status=1; }
done
[ $status -eq 0 ] && echo "same pixels: $pictures pictures, $movies movies (in $out)"
exit $status
