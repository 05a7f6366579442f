(Dodizor2 Import Filter)
(Filter Version: 1.00)
(converted from: <dir>/part.dxf)
(circle mode JK relative)
%
N10 G64 (constant velocity mode)
N20 G21 (metric)
N30 G90 G49
N40 G0 Z10.0000 (move to safe Z height)

(New layer Contour)

(Tool Change)
N50 M5 G0 Z10.0000
N60 M6 T1
N70 M3 S12000
N80 G0
(Segment: 0 with 4 elements)
(Z-Tiefe gesamt: 12.000mm von Z10.000 bis Z-2.000, Zustellung: 12.000mm)
(Anfahrtsrampe: 0.000mm, Durchgänge: 1)
(Kontour auf endgültiger Z-Tiefe:)
N90 G0 X10.0000 Y10.0000
N100 G1 Z-2.0000 F200
N110 G1 X60.0000 F800
N120 G3 X70.0000 Y20.0000 I0.0000 J10.0000
N130 G1 X10.0000
N140 G1 Y10.0000
N150 G0 Z10.0000
(Segment: 1 with 1 elements)
(Z-Tiefe gesamt: 12.000mm von Z10.000 bis Z-2.000, Zustellung: 12.000mm)
(Anfahrtsrampe: 0.000mm, Durchgänge: 1)
(Kontour auf endgültiger Z-Tiefe:)
N160 G0 X90.0000 Y23.0000
N170 G1 Z-2.0000 F200
N180 G2 X90.0000 Y23.0000 I0.0000 J-8.0000 F800
N190 G0 Z10.0000

(New layer Open)
(Segment: 0 with 2 elements)
(Z-Tiefe gesamt: 12.000mm von Z10.000 bis Z-2.000, Zustellung: 12.000mm)
(Anfahrtsrampe: 0.000mm, Durchgänge: 1)
(Kontour auf endgültiger Z-Tiefe:)
N200 G0 Z10.0000
N210 G0 X20.0000 Y40.0000
N220 G1 Z-2.0000 F200
N230 G1 X40.0000 F800
N240 G1 Y60.0000
N250 G0 Z10.0000
N260 M5
N270 G28
N280 M30
