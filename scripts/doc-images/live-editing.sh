# docs/using.md, "Change it and see": Live Trace following a material edited
# in the editors panel, its passes from coarse to fine, and the scene file
# edited beside the window and followed.
set -euo pipefail
shoot using-live-editing
shoot using-live-passes
shoot using-live-followed
