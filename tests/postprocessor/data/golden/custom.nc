(Dodizor2 Import Filter)
(Filter Version: 1.00)
(converted from: <dir>/part.dxf)
(circle mode JK relative)
%
 G64 (constant velocity mode)
(Start custom leadin)
G21
G90 G49
G0 Z25
(End custom leadin)
 G0 Z10.0000 (move to safe Z height)

(New layer L)

(Tool Change)
M5 G0  Z10.0000
M6 T1
M3 S15000
 G0
(Segment: 0 with 5 elements)
(Z-Tiefe gesamt: 3.000mm von Z0.000 bis Z-3.000, Zustellung: 3.000mm)
(Anfahrtsrampe: 0.000mm, Durchgänge: 1)
(Kontour auf endgültiger Z-Tiefe:)
 G0  X0.0000 Y0.0000
 G1 Z-3.0000 F200
 G1 X50.0000 F1200
 G1 Y20.0000
 G3 X40.0000 Y30.0000 I-10.0000 J0.0000
 G1 X0.0000
 G1 Y0.0000
 G0 Z10.0000
(Segment: 1 with 1 elements)
(Z-Tiefe gesamt: 3.000mm von Z0.000 bis Z-3.000, Zustellung: 3.000mm)
(Anfahrtsrampe: 0.000mm, Durchgänge: 1)
(Kontour auf endgültiger Z-Tiefe:)
 G0  X90.0000 Y23.0000
 G1 Z-3.0000 F200
 G2 X90.0000 Y23.0000 I0.0000 J-8.0000 F1200
 G0 Z10.0000
(Segment: 2 with 2 elements)
(Z-Tiefe gesamt: 3.000mm von Z0.000 bis Z-3.000, Zustellung: 3.000mm)
(Anfahrtsrampe: 0.000mm, Durchgänge: 1)
(Kontour auf endgültiger Z-Tiefe:)
 G0  X10.0000 Y50.0000
 G1 Z-3.0000 F200
 G1 X60.0000 F1200
 G1 X80.0000 Y60.0000
 G0 Z10.0000
(Start custom leadout)
M5
G0 Z30
G0 X0 Y0
M30
(End custom leadout)
