%
(full circle whose end is 50 nm off its start)
G21 G90 G17
G0 X50 Y50
G3 X50.00005 Y50 I-10 J0 F100
M2
