(Dodizor2 Import Filter)
(Filter Version: Tangentialmesser 1.00)
(converted from: <dir>/part.dxf)
(circle mode JK relative)
%
N10 G64 (constant velocity mode)
N20 G21 (metric)
N30 G90 G49
N40 M15 R15.0000

(New layer Knife)

(Tool Change)
N50 M5
N60 G53 G0 Z15.0000
N70 M6 T2
N80 M3 S15000
(Segment: 0 with 5 elements)
(Z-Tiefe gesamt: 1.000mm von Z0.000 bis Z-1.000, Zustellung: 1.000mm)
(Anfahrtsrampe: 0.000mm, Durchgänge: 1)
(Kontour auf endgültiger Z-Tiefe:)
N90 G0 X10.0000 Y10.0000
N100 G0 Z2.0000
N110 M14 P200.0000 Q-1.0000
N120 G1 X60.0000 F1200
N130 G1 Y30.0000
N140 G3 X50.0000 Y40.0000 I-10.0000 J0.0000
N150 G1 X10.0000
N160 G1 Y10.0000
N170 M15 R10.0000
(Segment: 1 with 1 elements)
(Z-Tiefe gesamt: 1.000mm von Z0.000 bis Z-1.000, Zustellung: 1.000mm)
(Anfahrtsrampe: 0.000mm, Durchgänge: 1)
(Kontour auf endgültiger Z-Tiefe:)
N180 G0 X100.0000 Y33.0000
N190 G0 Z2.0000
N200 M14
N210 G2 X100.0000 Y33.0000 I0.0000 J-8.0000
N220 M15
(Segment: 2 with 2 elements)
(Z-Tiefe gesamt: 1.000mm von Z0.000 bis Z-1.000, Zustellung: 1.000mm)
(Anfahrtsrampe: 0.000mm, Durchgänge: 1)
(Kontour auf endgültiger Z-Tiefe:)
N230 G0 X20.0000 Y60.0000
N240 M14
N250 G1 X70.0000
N260 G1 X90.0000 Y70.0000
N270 M15
N280 M5
N290 G28
N300 M30
