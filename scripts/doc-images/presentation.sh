# docs/using.md: presentation mode at 1920 x 1080, the demo traced with a
# pixel of the glass sphere explained and its tree drawn boldly.
set -euo pipefail
shoot using-presentation
