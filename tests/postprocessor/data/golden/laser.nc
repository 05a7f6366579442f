(Dodizor2 Import Filter)
(Filter Version: 1.00)
(converted from: <dir>/part.dxf)
(circle mode JK relative)
%
N10 G64 (constant velocity mode)
N20 G21 (metric)
N30 G90 G49
N40 M7 (Abluft an, Kühlung an, Schneidluft an)

(New layer Cut)
(Segment: 0 with 5 elements)
(Z-Tiefe gesamt: 0.000mm von Z0.000 bis Z0.000, Zustellung: 0.000mm)
(Anfahrtsrampe: 0.000mm, Durchgänge: 1)
(Kontour auf endgültiger Z-Tiefe:)
N50 G0 Z10.0000
N60 G0 X10.0000 Y10.0000
N70 M3 S70
N80 G1 X60.0000 F1200
N90 G1 Y30.0000
N100 G3 X50.0000 Y40.0000 I-10.0000 J0.0000
N110 G1 X10.0000
N120 G1 Y10.0000
N130 M5
(Segment: 1 with 1 elements)
(Z-Tiefe gesamt: 0.000mm von Z0.000 bis Z0.000, Zustellung: 0.000mm)
(Anfahrtsrampe: 0.000mm, Durchgänge: 1)
(Kontour auf endgültiger Z-Tiefe:)
N140 G0 X100.0000 Y33.0000
N150 M3 S70
N160 G2 X100.0000 Y33.0000 I0.0000 J-8.0000
N170 M5
(Segment: 2 with 2 elements)
(Z-Tiefe gesamt: 0.000mm von Z0.000 bis Z0.000, Zustellung: 0.000mm)
(Anfahrtsrampe: 0.000mm, Durchgänge: 1)
(Kontour auf endgültiger Z-Tiefe:)
N180 G0 X20.0000 Y60.0000
N190 M3 S70
N200 G1 X70.0000
N210 G1 X90.0000 Y70.0000
N220 M5
N230 M5
N240 G28
N250 M30
