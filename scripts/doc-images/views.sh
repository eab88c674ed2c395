# docs/views.md: one picture per view of the demo scene, the shaded image
# beside them, and the structure display in the window.
set -euo pipefail
demo=$ROOT/scenes/demo.xml
for view in shaded normal depth surface material bounces cost; do
  "$RT" -q -s 240x180 -d 5 --view "$view" -o "$IMAGES/views-$view.png" "$demo"
done
# A view with its legend strip.
"$RT" -q -s 240x180 -d 5 --view depth --legend -o "$IMAGES/views-depth-legend.png" "$demo"
# The cost of two accelerators on one scale: the mesh scene's many triangles.
for accel in aabb-tree grid; do
  "$RT" -q -s 240x180 --view cost --cost-scale 300 -a "$accel" \
    -o "$IMAGES/views-cost-mesh-$accel.png" "$ROOT/scenes/mesh.xml"
done
shoot views-structure-aabb-tree
shoot views-structure-kd-tree
# The legends as the window shows them, and the mesh scene's cost of two
# accelerators on the shared scale of the "Cost scale" field.
for legend in depth surface material structure; do
  shoot views-legend-$legend
done
shoot views-cost-shared-scale
