# docs/pixel-explanation.md: the panel with the preview's ray tree of the
# worked example's pixel, a line of the panel chosen, the lecture at its
# third step, the scene source beside the picture, and the diagram for a
# slide as rtrender draws it.
set -euo pipefail
shoot pixel-explanation-panel
shoot pixel-explanation-chosen
shoot pixel-explanation-step3
shoot pixel-explanation-source
"$RT" -q -s 64 -d 3 --explain-pixel 38,28 --explain-format svg "$ROOT/scenes/demo.xml" \
  >"$IMAGES/pixel-explanation-diagram.svg"
echo "pixel-explanation-diagram.svg: written"
