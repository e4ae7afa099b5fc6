#!/usr/bin/env bash
# End-to-end: the gallery in the real application in a real X window under Xvfb (the terms
# accepted on an earlier run), over four real drawings. Its tiles are as sharp as the screen:
# each shows the preview kept for it at its own size in pixels (the cache folder, never the data
# folder), pixel for pixel, while the thumbnails stay 100 x 100. A drawing another program removed
# is told ("cannotOpen", one line) instead of opening a blank page, and its tile goes. A drawing
# that cannot be thrown away is told ("cannotDeleteDialog", one line) and stays; one that is
# thrown away takes its previews with it.
#   tests/e2e/gallery_in_window.sh BUILD_DIR
set -euo pipefail

build=$(cd "${1:?usage: gallery_in_window.sh BUILD_DIR}" && pwd)
exe="$build/src/main/plimsy"
seeder="$build/examples/example_gallery_page"

name=gallery_in_window
# shellcheck source=e2e_lib.bash
source "$(dirname "$0")/e2e_lib.bash"
e2e_need_programs "$exe"
[ -x "$seeder" ] || { echo "gallery_in_window: no drawings maker at $seeder"; exit 1; }
e2e_enter_xvfb "$build"
e2e_make_work plimsy-gallery
previews="$XDG_CACHE_HOME/Plimsy/previews"

# Four real drawings with their thumbnails, as the application saves them.
"$seeder" "$work/seed.png" --drawings 4 --data "$work/data" >/dev/null 2>&1 ||
  fail "the drawings could not be made"
seed_earlier_run "$work/data"
stem() { echo "Drawing-01-01-2025 10-00-0$1"; }
errors_with() { grep -c "$1" "$work/err" || true; }
kept_previews() { find "$previews" -name '*.png' 2>/dev/null | wc -l; }

SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy start_program
click myDrawingsBtn
wait_for "drawing:$(stem 3)"

# 1. Every tile gets its preview, kept in the cache folder, at the size it shows.
for _ in $(seq 600); do [ "$(kept_previews)" -ge 4 ] && break; sleep 0.05; done
[ "$(kept_previews)" -eq 4 ] || fail "$(kept_previews) previews kept for 4 drawings"
[ "$(find "$work/data" -maxdepth 1 -type f -name '*.png' | wc -l)" -eq 4 ] ||
  fail "the data folder holds more pictures than the four thumbnails"
for n in 0 1 2 3; do
  read -r w h <<<"$(identify -format '%w %h' "$work/data/$(stem $n).png")"
  [ "$w $h" = "100 100" ] || fail "the thumbnail of $(stem $n) is $w x $h"
done
sleep 1
import -window root "$work/gallery.png" || fail "no screenshot"
read -r x y w h <<<"$(where "drawing:$(stem 3)")"
inset=14  # the picture's border inside the tile at 1280 x 800 (gallery.json)
pw=$((w - 2 * inset)) ph=$((h - 2 * inset))
preview=$(find "$previews" -path "*/d-$(stem 3)/${pw}x${ph}-*.png" | head -1)
[ -n "$preview" ] ||
  fail "no preview of ${pw} x ${ph} for a tile of $w x $h: $(find "$previews" -name '*.png')"
# The left half of the picture on screen is the preview itself, not a stretched thumbnail.
half=$((pw / 2))
convert "$work/gallery.png" -crop "${half}x${ph}+$((x + inset))+$((y + inset))" +repage \
  "$work/on-screen.png"
convert "$preview" -crop "${half}x${ph}+0+0" +repage "$work/kept.png"
difference=$(compare -metric AE -fuzz 3% "$work/on-screen.png" "$work/kept.png" null: 2>&1 || true)
[ "${difference%% *}" -le $((half * ph / 100)) ] 2>/dev/null ||
  fail "the tile on screen is not its preview: $difference of $((half * ph)) pixels differ"
echo "$name: the tiles show previews of their own size ($pw x $ph), the thumbnails stay 100 x 100"

# 2. A drawing another program removed is told, opens nothing, and its tile goes.
rm "$work/data/$(stem 2).json" "$work/data/$(stem 2).png"
click "drawing:$(stem 2)"
wait_for "dialog:cannotOpen:0"
[ "$(errors_with 'could not be opened: its file is gone')" -eq 1 ] ||
  fail "not one line for the drawing that is gone"
showing saveBtn && fail "a page opened for a drawing that is gone"
click "dialog:cannotOpen:0"
wait_gone "dialog:cannotOpen:0"
wait_gone "drawing:$(stem 2)"
showing "drawing:$(stem 3)" || fail "the other tiles went too"
[ ! -e "$work/data/$(stem 2).json" ] || fail "a drawing was written under the old name"
echo "$name: a drawing removed by another program is told and its tile goes"

# 3. A drawing that cannot be thrown away is told and stays.
rm "$work/data/$(stem 1).png"
mkdir "$work/data/$(stem 1).png"
touch "$work/data/$(stem 1).png/inside"
click "delete:$(stem 1)"
click "dialog:deleteDialog:0"
wait_for "dialog:cannotDeleteDialog:0"
[ "$(errors_with 'could not be deleted')" -eq 1 ] || fail "not one line for the failed delete"
click "dialog:cannotDeleteDialog:0"
wait_gone "dialog:cannotDeleteDialog:0"
showing "drawing:$(stem 1)" || fail "the drawing that could not be thrown away lost its tile"
[ -f "$work/data/$(stem 1).json" ] || fail "the drawing went although its thumbnail stayed"
echo "$name: a drawing that cannot be thrown away is told and stays"

# 4. Thrown away, a drawing takes its previews with it.
click "delete:$(stem 3)"
click "dialog:deleteDialog:0"
wait_gone "drawing:$(stem 3)"
[ ! -e "$work/data/$(stem 3).json" ] || fail "the drawing is still there"
[ -z "$(find "$previews" -path "*/d-$(stem 3)*")" ] || fail "its previews stayed behind"
echo "$name: a deleted drawing's previews go with it"

stop_program
echo "$name: passed"
