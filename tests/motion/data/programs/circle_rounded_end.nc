%
(full circle whose end is a rounding error off its start)
G21 G90 G17
G0 X50.1 Y50
G91 G0 X0.2
G90 G3 X50.3 Y50 I-10 J0 F100
M2
