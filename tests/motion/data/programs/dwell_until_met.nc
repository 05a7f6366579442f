%
G90 G21
G0 X5 Y5
(input 5 reads 0 on the simulated machine)
G4 P3 UNTIL #I5=0
G1 X15 F300
M30
