(Dodizor2 Import Filter)
(Filter Version: 1.00)
(converted from: <dir>/part.dxf)
(circle mode JK relative)
%
N10 G64 (constant velocity mode)
N20 G21 (metric)
N30 G90 G49
N40 G0 Z10.0000 (move to safe Z height)

(New layer Pegs)

(Tool Change)
N50 M5 G0 Z10.0000
N60 M6 T1
N70 M3 S12000
N80 G0
(Segment: 0 with 2 elements)
(Z-Tiefe gesamt: 12.000mm von Z10.000 bis Z-2.000, Zustellung: 12.000mm)
(Anfahrtsrampe: 0.000mm, Durchgänge: 1)
(Kontour auf endgültiger Z-Tiefe:)
N90 G0 X25.0000 Y20.0000
N100 G1 Z-2.0000 F200
N110 G3 X15.0000 Y20.0000 I-5.0000 J0.0000 F800
N120 G1 X25.0000
N130 G0 Z10.0000
(Segment: 1 with 2 elements)
(Z-Tiefe gesamt: 12.000mm von Z10.000 bis Z-2.000, Zustellung: 12.000mm)
(Anfahrtsrampe: 0.000mm, Durchgänge: 1)
(Kontour auf endgültiger Z-Tiefe:)
N140 G0 X100.0000 Y30.0000
N150 G1 Z-2.0000 F200
N160 G3 X100.0000 Y10.0000 I0.0000 J-10.0000 F800
N170 G1 Y30.0000
N180 G0 Z10.0000
(Segment: 2 with 2 elements)
(Z-Tiefe gesamt: 12.000mm von Z10.000 bis Z-2.000, Zustellung: 12.000mm)
(Anfahrtsrampe: 0.000mm, Durchgänge: 1)
(Kontour auf endgültiger Z-Tiefe:)
N190 G0 X25.0000 Y100.0000
N200 G1 Z-2.0000 F200
N210 G3 X15.0000 Y100.0000 I-5.0000 J0.0000 F800
N220 G1 X25.0000
N230 G0 Z10.0000
(Segment: 3 with 2 elements)
(Z-Tiefe gesamt: 12.000mm von Z10.000 bis Z-2.000, Zustellung: 12.000mm)
(Anfahrtsrampe: 0.000mm, Durchgänge: 1)
(Kontour auf endgültiger Z-Tiefe:)
N240 G0 X55.0000
N250 G1 Z-2.0000 F200
N260 G3 X45.0000 Y100.0000 I-5.0000 J0.0000 F800
N270 G1 X55.0000
N280 G0 Z10.0000
(Segment: 4 with 2 elements)
(Z-Tiefe gesamt: 12.000mm von Z10.000 bis Z-2.000, Zustellung: 12.000mm)
(Anfahrtsrampe: 0.000mm, Durchgänge: 1)
(Kontour auf endgültiger Z-Tiefe:)
N290 G0 X25.0000 Y125.0000
N300 G1 Z-2.0000 F200
N310 G3 X15.0000 Y125.0000 I-5.0000 J0.0000 F800
N320 G1 X25.0000
N330 G0 Z10.0000
(Segment: 5 with 2 elements)
(Z-Tiefe gesamt: 12.000mm von Z10.000 bis Z-2.000, Zustellung: 12.000mm)
(Anfahrtsrampe: 0.000mm, Durchgänge: 1)
(Kontour auf endgültiger Z-Tiefe:)
N340 G0 X55.0000
N350 G1 Z-2.0000 F200
N360 G3 X45.0000 Y125.0000 I-5.0000 J0.0000 F800
N370 G1 X55.0000
N380 G0 Z10.0000
N390 M5
N400 G28
N410 M30
