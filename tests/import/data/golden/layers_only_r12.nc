(Dodizor2 Import Filter)
(Filter Version: Tangentialmesser 1.00)
(converted from: <dir>/part.dxf)
(circle mode JK relative)
%
N10 G64 (constant velocity mode)
N20 G21 (metric)
N30 G90 G49
N40 M15 R10.0000
N50 M5
N60 G28
N70 M30
