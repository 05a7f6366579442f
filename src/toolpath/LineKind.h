#pragma once

// What a preview segment is, which decides its look.
enum class LineKind : int {
    Feed = 0,       // feed and homing moves, lit with the list's material
    Rapid = 1,      // red, dashed
    Engrave = 2,    // engraver feed, coloured by spindle speed
    Programmed = 3, // uncompensated path, grey, dashed
    Foam = 4,       // foam cutter feed: both wire-end profiles
};
