(Dodizor2 Import Filter)
(Filter Version: 1.00)
(converted from: <dir>/part.dxf)
(circle mode JK relative)
%
N10 G64 (constant velocity mode)
N20 G21 (metric)
N30 G90 G49
N40 G0 Z10.0000 (move to safe Z height)

(Processing drill data from layer D81)

(Tool Change)
N50 M5 G0 Z10.0000
N60 M6 T4
N70 M3 S8000
N80 G0
N90 G0 X25.4000 Y25.4000
(Drill cycle G81, normal drill)
N100 G81 X25.4000 Y25.4000 Z-5.0000 R2.0000 F150
N110 G81 X50.8000
N120 G81 X76.2000
N130 G80
N140 G0 Z10.0000

(Processing drill data from layer D82)
(Drill cycle G82, face drill)
N150 G82 X25.4000 Y38.1000 Z-5.0000 R2.0000 P0.5000 F150
N160 G82 X50.8000
N170 G82 X76.2000
N180 G80
N190 G0 Z10.0000

(Processing drill data from layer D83)

(Tool Change)
N200 M5 G0 Z10.0000
N210 M6 T2
N220 M3 S8000
N230 G0
(Drill cycle G83, peck drill)
N240 G83 X25.4000 Y50.8000 Z-5.0000 R2.0000 Q1.5000 F150
N250 G83 X50.8000
N260 G83 X76.2000
N270 G80
N280 G0 Z10.0000

(Processing drill data from layer D0)
(Drill without cycle)
N290 G0 X25.4000 Y63.5000
N300 G0 Z2.0000
N310 G1 Z-5.0000 F150
N320 G0 Z2.0000
N330 G0 X50.8000
N340 G1 Z-5.0000
N350 G0 Z2.0000
N360 G0 X76.2000
N370 G1 Z-5.0000
N380 G0 Z2.0000
N390 G0 Z10.0000
N400 M5
N410 G28
N420 M30
