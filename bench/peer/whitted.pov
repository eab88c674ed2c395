// The Whitted scene of scripts/bench-peers (a checkerboard, two mirrors, a
// glass sphere and two painted spheres, two lights) for POV-Ray with the
// tracer's own ray tree: every material reflects with its specular colour as
// the weight, the glass refracts, depth 10, one primary ray per pixel and no
// adaptive cut-off of weak rays (adc_bailout 0).
#version 3.7;
global_settings { assumed_gamma 1.0 max_trace_level 10 adc_bailout 0 ambient_light 1 }
background { color rgb <0.32, 0.45, 0.7> }
camera {
  perspective
  location <0, 2, 9>
  look_at <0, 1, 0>
  right -x  // POV-Ray is left-handed: so the image is not mirrored
  up y
  angle 64.0108
}
plane { y, 0
  texture { pigment { checker color rgb <0.85, 0.85, 0.8> color rgb <0.12, 0.12, 0.16> }
            finish { ambient 0.08 diffuse 1 specular 0.1 roughness 0.05 reflection 0.1 } } }
sphere { <-2.4, 1.2, 0>, 1.2
  texture { pigment { color rgb 0.05 } finish { ambient 0 diffuse 1 specular 0.9 roughness 0.005 reflection 0.9 } } }
sphere { <2.6, 1.5, -2>, 1.5
  texture { pigment { color rgb 0.05 } finish { ambient 0 diffuse 1 specular 0.9 roughness 0.005 reflection 0.9 } } }
sphere { <0.2, 1, 2>, 1
  texture { pigment { color rgbf <1, 1, 1, 0.9> } finish { ambient 0 diffuse 0 specular 0.1 roughness 0.003 reflection 0.1 } }
  interior { ior 1.5 } }
sphere { <1.8, 0.6, 1.2>, 0.6
  texture { pigment { color rgb <0.75, 0.12, 0.08> } finish { ambient 0.1 diffuse 1 specular 0.2 roughness 0.016 reflection 0.2 } } }
sphere { <-0.8, 0.5, -2.5>, 0.5
  texture { pigment { color rgb <0.1, 0.6, 0.2> } finish { ambient 0.1 diffuse 1 specular 0.2 roughness 0.025 reflection 0.2 } } }
light_source { <3, 7, 6> color rgb <8, 8, 7.5> fade_distance 1 fade_power 1 }
light_source { <-1, 1.5, 0.5> * 10000 color rgb <0.25, 0.25, 0.3> parallel point_at <0, 0, 0> }
