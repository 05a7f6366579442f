%
(Three engraved marks made by one macro: engrave-mark.txt beside this program.)
(The macro takes its centre and size in #530, #531 and #532.)
(Work zero G54: front left corner of the plate, on its top face.)
G21 G90 G17 G54
T4 M6
S24000 M3
G0 Z5
#530=15
#531=15
#532=10
CALL "engrave-mark.txt"
#530=35
#531=15
#532=14
CALL "engrave-mark.txt"
#530=60
#531=15
#532=18
CALL "engrave-mark.txt"
M5
G0 X0 Y0
M30
