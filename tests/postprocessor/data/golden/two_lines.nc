(Dodizor2 Import Filter)
(Filter Version: 1.00)
(converted from: <dir>/part.dxf)
(circle mode JK relative)
%
N10 G64 (constant velocity mode)
N20 G21 (metric)
N30 G90 G49
N40 G0 Z5.0000 (move to safe Z height)

(New layer L)

(Tool Change)
N50 M5 G0 Z5.0000
N60 M6 T1
N70 M3 S12000
N80 G0
(Segment: 0 with 2 elements)
(Z-Tiefe gesamt: 2.000mm von Z0.000 bis Z-2.000, Zustellung: 2.000mm)
(Anfahrtsrampe: 0.000mm, Durchgänge: 1)
(Kontour auf endgültiger Z-Tiefe:)
N90 G0 X1.0000 Y2.0000
N100 G1 Z-2.0000 F100
N110 G1 X10.0000 Y5.0000 F600
N120 G1 Y20.0000
N130 G0 Z5.0000
N140 M5
N150 G28
N160 M30
