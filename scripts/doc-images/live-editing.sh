# docs/using.md, "Change it and see": Live Trace following a material edited
# in the editors panel, its passes from coarse to fine, and the scene file
# edited beside the window and followed.
set -euo pipefail
shoot using-live-editing
shoot using-live-passes
shoot using-live-followed

# The same edit saved with Save Scene As and the saved file rendered by
# rtrender: the two images must be equal to the last pixel.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
DOCSHOTS_SAVED_SCENE="$work/saved.xml" shoot using-live-saved
if [ -e "$work/saved.xml" ]; then
  "$RT" -q -s 256 -o "$IMAGES/using-live-saved-rtrender.png" "$work/saved.xml"
  "$RT" -q --compare "$work/saved.xml.png" "$IMAGES/using-live-saved-rtrender.png" ||
    { echo "live-editing.sh: the saved scene renders otherwise in rtrender" >&2; exit 1; }
fi
