(Dodizor2 Import Filter)
(Filter Version: 1.00)
(converted from: <dir>/part.dxf)
(circle mode JK relative)
%
N10 G64 (constant velocity mode)
N20 G21 (metric)
N30 G90 G49
N40 G0 Z10.0000 (move to safe Z height)

(Processing drill data from layer Holes)

(Tool Change)
N50 M5 G0 Z10.0000
N60 M6 T4
N70 M3 S12000
N80 G0
N90 G0 X20.0000 Y20.0000
(Drill cycle G81, normal drill)
N100 G81 X20.0000 Y20.0000 Z-5.0000 R2.0000 F500
N110 G81 X50.0000
N120 G80
N130 G0 Z10.0000

(New layer Outline)

(Tool Change)
N140 M5 G0 Z10.0000
N150 M6 T1
N160 M3 S12000
N170 G0
(Segment: 0 with 4 elements)
(Z-Tiefe gesamt: 12.000mm von Z10.000 bis Z-2.000, Zustellung: 12.000mm)
(Anfahrtsrampe: 0.000mm, Durchgänge: 1)
(Kontour auf endgültiger Z-Tiefe:)
N180 G0 X10.0000 Y40.0000
N190 G1 Z-2.0000 F200
N200 G1 Y10.0000 F800
N210 G1 X60.0000
N220 G1 Y40.0000
N230 G1 X10.0000
N240 G0 Z10.0000
(Segment: 1 with 1 elements)
(Z-Tiefe gesamt: 12.000mm von Z10.000 bis Z-2.000, Zustellung: 12.000mm)
(Anfahrtsrampe: 0.000mm, Durchgänge: 1)
(Kontour auf endgültiger Z-Tiefe:)
N250 G0 X45.0000
N260 G1 Z-2.0000 F200
N270 G3 X25.0000 Y40.0000 I-10.0000 J0.0000 F800
N280 G0 Z10.0000

(New layer AXES)
(Segment: 0 with 1 elements)
(Z-Tiefe gesamt: 12.000mm von Z10.000 bis Z-2.000, Zustellung: 12.000mm)
(Anfahrtsrampe: 0.000mm, Durchgänge: 1)
(Kontour auf endgültiger Z-Tiefe:)
N290 G0 Z10.0000
N300 G0 X20.0000 Y50.0000
N310 G1 Z-2.0000 F200
N320 G1 X50.0000 F800
N330 G0 Z10.0000
N340 M5
N350 G28
N360 M30
