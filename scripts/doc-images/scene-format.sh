# docs/scene-format.md: the camera diagram (its sample points from rtrender's
# own rays) and a render of the document's complete example, read from the
# document itself so that the picture is of the text as it stands.
set -euo pipefail
python3 "$ROOT/scripts/doc-images/camera-diagram.py" "$RT" "$IMAGES/scene-format-camera.svg"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The first xml block after the heading "## A complete example".
awk '/^## A complete example/ { found = 1 } found && /^```xml/ { on = 1; next }
     on && /^```/ { exit } on { print }' "$ROOT/docs/scene-format.md" >"$work/example.xml"
[ -s "$work/example.xml" ] || { echo "no example found in docs/scene-format.md" >&2; exit 1; }
# It names its meshes as a scene in scenes/ does.
(cd "$ROOT/scenes" && "$RT" -q -s 320x240 -o "$IMAGES/scene-format-example.png" "$work/example.xml")
