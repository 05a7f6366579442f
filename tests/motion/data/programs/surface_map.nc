%
(A 3 x 3 surface map over X0..20 Y0..20: the centre node 1 mm low, the border level)
P0=0
P1=0
P2=20
P3=20
P4=3
P5=3
L47
(L48 takes the node from I and J and its height from Z: the helix leaves them set)
G0 X5 Y5
G2 X5 Y5 Z-1 I1 J1 F1000
L48
G0 Z0
G54
K1
L49
G1 X10 Y10 Z-5 F1000
M2
