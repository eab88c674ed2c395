# docs/first-scene.md: a render of each step's scene, read from the document
# itself (its xml blocks, in order), so that every picture is of the text.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk -v dir="$work" '/^```xml/ { n++; on = 1; next } on && /^```/ { on = 0; next }
     on { print > (dir "/step-" n ".xml") }' "$ROOT/docs/first-scene.md"
for scene in "$work"/step-*.xml; do
  n=$(basename "$scene" .xml)
  n=${n#step-}
  "$RT" -q -s 320x240 -o "$IMAGES/first-scene-$n.png" "$scene"
done
