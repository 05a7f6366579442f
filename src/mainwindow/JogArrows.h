#pragma once

// Which of the jog field's pictures the X/Y pad shows for the screen
// orientation of the XY plane (quarter turns, 0..3): the four straight arrows
// turn with the plane, so X+ may point left on screen.
namespace JogArrows {

// Indexes into the jog pictures.
enum Picture {
    CrossFirst = 11, // axis crosses 11..14, one per orientation
    UpPlus = 15,
    DownPlus = 16,
    LeftPlus = 17,
    RightPlus = 18,
    UpMinus = 19,
    DownMinus = 20,
    LeftMinus = 21,
    RightMinus = 22,
};

struct Straight {
    int xPlus, yPlus, xMinus, yMinus;
    bool operator==(const Straight&) const = default;
};

// Orientation is taken modulo 4.
Straight ForOrientation(int orientXY);
int CentreCross(int orientXY);

} // namespace JogArrows
