#!/usr/bin/env bash
# The pictures of docs/comparing.md: the answer (the demo scene as rtrender
# renders it), a made-up student's image of it (the same scene with the glass
# sphere's index of refraction set to 1.33 instead of 1.5, the kind of slip a
# student's material reader makes), and the diff image of the two with its
# legend. The student's image is what the document's commands compare, so it
# ships with the document.
set -euo pipefail
: "${RT:?run through scripts/make-doc-images}" "${ROOT:?}" "${IMAGES:?}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
scene=$ROOT/scenes/demo.xml
size=320x240

sed 's/refractiveIndex="1.5"/refractiveIndex="1.33"/' "$scene" >"$work/student.xml"
cmp -s "$scene" "$work/student.xml" && { echo "comparing.sh: the glass's index was not found in $scene" >&2; exit 1; }
"$RT" -q -s "$size" -o "$IMAGES/comparing-answer.png" "$scene"
"$RT" -q -s "$size" -o "$IMAGES/comparing-student.png" "$work/student.xml"

# The images differ, so the exit status is 6; anything else is a failure.
status=0
(cd "$ROOT" && "$RT" -q --compare docs/images/comparing-student.png \
  --diff-image "$IMAGES/comparing-diff.png" --legend scenes/demo.xml) >/dev/null || status=$?
[ "$status" -eq 6 ] || { echo "comparing.sh: rtrender --compare exited with $status" >&2; exit 1; }
# The same student's loop in the window.
shoot comparing-window
shoot comparing-window-modes
echo "comparing: $(cd "$IMAGES" && ls comparing-*.png | tr '\n' ' ')"
