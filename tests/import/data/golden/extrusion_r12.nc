(Dodizor2 Import Filter)
(Filter Version: 1.00)
(converted from: <dir>/part.dxf)
(circle mode JK relative)
%
N10 G64 (constant velocity mode)
N20 G21 (metric)
N30 G90 G49
N40 G0 Z10.0000 (move to safe Z height)

(New layer Mirror)

(Tool Change)
N50 M5 G0 Z10.0000
N60 M6 T1
N70 M3 S12000
N80 G0
(Segment: 0 with 2 elements)
(Z-Tiefe gesamt: 12.000mm von Z10.000 bis Z-2.000, Zustellung: 12.000mm)
(Anfahrtsrampe: 0.000mm, Durchgänge: 1)
(Kontour auf endgültiger Z-Tiefe:)
N90 G0 X40.0000 Y20.0000
N100 G1 Z-2.0000 F200
N110 G3 X30.0000 Y10.0000 I0.0000 J-10.0000 F800
N120 G1 X40.0000 Y10.0000
N130 G0 Z10.0000
N140 M5
N150 G28
N160 M30
