# README.md: the window after a trace of the demo, a pixel of the glass sphere
# explained and its ray tree drawn in the turned preview.
set -euo pipefail
shoot readme-window
