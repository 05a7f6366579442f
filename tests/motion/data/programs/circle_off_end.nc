%
(near-full circle whose end is 3.6 um off the circle)
G21 G90 G17
G0 X50 Y50
G3 X49.996 Y49.913 I-10 J0 F100
M2
