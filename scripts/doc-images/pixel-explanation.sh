# docs/pixel-explanation.md: the panel with the preview's ray tree of the
# worked example's pixel, and a line of the panel chosen.
set -euo pipefail
shoot pixel-explanation-panel
shoot pixel-explanation-chosen
