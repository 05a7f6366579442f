#pragma once

// The modal groups of the G words checked while a line is read: a line may
// hold one word of each group. The value is the group's bit in the line's
// group mask.
enum class ModalGroup : int {
    None = -1, // not a grouped word
    WorkOffset = 0,
    Plane = 3,
    RadiusComp = 4,
    ToolLength = 6,
    PathMode = 7,
    Units = 11,
    Distance = 12,
    Scaling = 20,
    Rotation = 21,
};
