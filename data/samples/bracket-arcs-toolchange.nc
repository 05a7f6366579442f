%
(Bracket 40 x 30 mm with rounded corners and a bore: arcs and a tool change.)
(Work zero G54: front left corner of the stock, on its top face.)
(Stock at least 40 x 30 x 3 mm. Tool 1: end mill 6 mm; tool 2: end mill 3 mm.)
G21 G90 G17 G54
T1 M6
S18000 M3
G0 Z10
G0 X0 Y5
G1 Z-1 F300
(Outline, clockwise, corners of radius 5)
G1 Y25 F1200
G2 X5 Y30 I5 J0
G1 X35
G2 X40 Y25 I0 J-5
G1 Y5
G2 X35 Y0 I-5 J0
G1 X5
G2 X0 Y5 I0 J5
G0 Z10
(Bore of 12 mm at X20 Y15 with the smaller tool)
T2 M6
S20000 M3
G0 X14 Y15
G1 Z-1 F200
G2 X14 Y15 I6 J0 F600
G0 Z10
M5
G0 X0 Y0
M30
