%
(pocket contour with cutter radius compensation, tool on the left)
G90 G21 G17
G0 X40 Y40 Z-2
D6 G41
G1 X40 Y20 F600
G1 X80 Y20
G1 Y60
G3 X70 Y70 I-10 J0
G1 X20
G1 Y20
G1 X40
M5
G40
G1 X40 Y40
G0 Z-1
M30
