%
(square outline travelled counter-clockwise, tool on the right: outside corners)
G90 G21 G17
G0 X50 Y10 Z-2
D6 G42
G1 X50 Y30 F600
G1 X70 Y30
G1 Y70
G1 X30
G1 Y30
G1 X50
G40
G1 X50 Y10
G0 Z-1
M30
