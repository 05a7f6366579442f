%
(Rectangular pocket in passes: variables, a loop and a subprogram with a loop.)
(Work zero G54: front left corner of the stock, on its top face.)
(Change the values below to cut another pocket.)
#501=10 (pocket corner X)
#502=10 (pocket corner Y)
#503=24 (pocket length in X)
#504=16 (pocket width in Y)
#505=1 (depth of one pass)
#506=2 (number of passes)
#507=4 (distance between the lines of a pass)
G21 G90 G17 G54
T2 M6
S20000 M3
G0 Z5
#510=0 (depth reached)
#511=#501+#503 (right edge)
#512=#502+#504 (back edge)
#513=#504/#507/2 (lines of a pass, two at a time)
REPEAT=#506
#510=#510-#505
M98 P100
NEXT
M5
G0 X0 Y0
M30
O100
(One pass at the depth #510: lines back and forth, then the edges once around.)
G0 X=#501 Y=#502
G1 Z=#510 F200
#520=#502
REPEAT=#513
G1 X=#511 F600
#520=#520+#507
G1 Y=#520
G1 X=#501
#520=#520+#507
G1 Y=#520
NEXT
G1 X=#511 Y=#512
G1 Y=#502
G1 X=#501
G1 Y=#512
G0 Z5
M99
