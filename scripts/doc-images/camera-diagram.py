#!/usr/bin/env python3
"""Writes the camera diagram of docs/scene-format.md as SVG, from rtrender's own rays.

  camera-diagram.py RTRENDER OUT.svg

A camera at the origin looks at the point (0, 0, -4) with focal length 1.5 and
window -1 -1 1 1; the primary rays of a 4 x 1 image come from rtrender
--trace-pixel (in an empty scene each is one miss segment, 10000 direction
lengths long), so the sample points drawn on the image plane are where the
program puts them. Seen from above: x to the right, -z up the page.
"""
import os
import subprocess
import sys
import tempfile

WIDTH = 4
FOCAL = 1.5
LOOK_AT = 4.0
SCENE = """<scene>
  <camera pos="0 0 0" dir="0 0 -%g" up="0 1 0" focallength="%g" window="-1 -1 1 1"/>
</scene>
""" % (LOOK_AT, FOCAL)


def sample_points(rtrender):
    """(a, f) of every column's primary ray: direction = a u + f w."""
    points = []
    with tempfile.TemporaryDirectory() as tmp:
        scene = os.path.join(tmp, "camera.xml")
        with open(scene, "w") as f:
            f.write(SCENE)
        for i in range(WIDTH):
            out = subprocess.run([rtrender, "-q", "-s", "%dx1" % WIDTH, "--trace-pixel", "%d,0" % i, scene],
                                 check=True, stdout=subprocess.PIPE, text=True).stdout.split()
            assert out[0] == "segment" and len(out) == 7, out
            end = [float(v) for v in out[4:7]]
            points.append((end[0] / 10000.0, -end[2] / 10000.0))
    return points


def svg(points):
    scale = 110.0  # pixels per scene unit
    ox, oy = 270.0, 500.0  # the eye
    X = lambda x: ox + scale * x
    Y = lambda z: oy - scale * z  # z counts forwards, along w (-z of the scene)
    plane = points[0][1]
    out = []
    add = out.append
    add('<svg xmlns="http://www.w3.org/2000/svg" width="640" height="640" viewBox="0 0 640 640" '
        'font-family="DejaVu Sans, sans-serif" font-size="14">')
    add('<defs><marker id="arrow" viewBox="0 0 10 10" refX="9" refY="5" markerWidth="8" markerHeight="8" '
        'orient="auto-start-reverse"><path d="M0,0 L10,5 L0,10 z" fill="#333"/></marker></defs>')
    add('<rect width="640" height="640" fill="white"/>')
    # The rays through the samples, drawn on past the image plane.
    for k, (a, f) in enumerate(points):
        t = 3.3 / f
        add('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="#e8a33d" stroke-width="1.5"/>'
            % (X(0), Y(0), X(a * t), Y(f * t)))
    # The view axis w, from pos to the point looked at.
    add('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="#333" stroke-dasharray="5,4"/>'
        % (X(0), Y(0), X(0), Y(LOOK_AT)))
    add('<circle cx="%.1f" cy="%.1f" r="6" fill="#333"/>' % (X(0), Y(LOOK_AT)))
    add('<text x="%.1f" y="%.1f">dir = the point looked at (0, 0, -%g)</text>' % (X(0) + 12, Y(LOOK_AT) + 5, LOOK_AT))
    add('<circle cx="%.1f" cy="%.1f" r="6" fill="#1f5fbf"/>' % (X(0), Y(0)))
    add('<text x="%.1f" y="%.1f" text-anchor="middle">pos = the eye (0, 0, 0)</text>' % (X(0), Y(0) + 28))
    # The basis: w towards dir, u to the right.
    add('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="#333" stroke-width="2" marker-end="url(#arrow)"/>'
        % (X(0), Y(0), X(0), Y(0.7)))
    add('<text x="%.1f" y="%.1f" font-style="italic">w</text>' % (X(0) - 22, Y(0.55)))
    add('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="#333" stroke-width="2" marker-end="url(#arrow)"/>'
        % (X(0), Y(0), X(0.7), Y(0)))
    add('<text x="%.1f" y="%.1f" font-style="italic">u</text>' % (X(0.72) + 6, Y(0) + 5))
    # The image plane, the window on it, and the focal length.
    add('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="#999"/>' % (X(-2.4), Y(plane), X(2.4), Y(plane)))
    add('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="#1f5fbf" stroke-width="5"/>'
        % (X(-1), Y(plane), X(1), Y(plane)))
    add('<text x="%.1f" y="%.1f" text-anchor="end">left -1</text>' % (X(-1) - 6, Y(plane) - 8))
    add('<text x="%.1f" y="%.1f">right 1</text>' % (X(1) + 6, Y(plane) + 22))
    add('<text x="%.1f" y="%.1f">image plane</text>' % (X(-2.4), Y(plane) - 8))
    add('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="#333" marker-start="url(#arrow)" marker-end="url(#arrow)"/>'
        % (X(-1.9), Y(0), X(-1.9), Y(plane)))
    add('<text x="%.1f" y="%.1f">focallength %g</text>' % (X(-1.85), Y(plane / 2) + 5, FOCAL))
    # Where the columns are sampled.
    for k, (a, f) in enumerate(points):
        add('<circle cx="%.1f" cy="%.1f" r="5" fill="#c0392b"/>' % (X(a), Y(f)))
        add('<text x="%.1f" y="%.1f" text-anchor="middle" font-size="12">%d</text>' % (X(a), Y(f) - 10, k))
    add('<text x="20" y="30" font-size="16" font-weight="bold">The camera, seen from above (up = +y, out of the page)</text>')
    lines = [
        "Column i of a %d-pixel-wide image is sampled at a = left + (right - left) (i + 0.5) / (width - 1):" % WIDTH,
        "here at %s: one step (right - left) / (width - 1) apart," % ", ".join("%.3g" % a for a, _ in points),
        "the first half a step inside left, the last half a step beyond right.",
        "The ray is pos + t (a u + b v + focallength w), b likewise from top to bottom over the rows.",
    ]
    for n, text in enumerate(lines):
        add('<text x="20" y="%d" font-size="13">%s</text>' % (565 + 18 * n, text))
    add('</svg>')
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(sys.argv[2], "w") as f:
        f.write(svg(sample_points(sys.argv[1])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
