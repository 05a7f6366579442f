#pragma once

#include <wx/bitmap.h>

#include <string>

class wxWindow;

// The 27 pictures of the jog field, drawn here rather than shipped as files:
// arrows and signs dark grey on white, axis crosses black and grey on white.
// The index order is fixed; other code picks pictures by index.
class JogPictures {
public:
    enum Index {
        ArrowUp,
        ArrowDown,
        ArrowLeft,
        ArrowRight,
        TurnCcw,
        TurnCw,
        Warning,
        DiagonalUpLeft,
        DiagonalUpRight,
        DiagonalDownRight,
        DiagonalDownLeft,
        Cross0, // X right, Y up; one per quarter turn of the XY plane
        Cross1,
        Cross2,
        Cross3,
        UpPlus,
        DownPlus,
        LeftPlus,
        RightPlus,
        UpMinus,
        DownMinus,
        LeftMinus,
        RightMinus,
        CcwPlus,
        CwPlus,
        CcwMinus,
        CwMinus,
        Count
    };
    static constexpr int Size = 32;
    // The jog buttons show them smaller, so the jog page fits a 1024 x 768 screen.
    static constexpr int ButtonSize = 24;

    // Drawn at Size and scaled to size; an empty bitmap outside 0..Count-1.
    static wxBitmap Draw(int index, int size = Size);
    // The picture a jog button (by window name) gets at construction; -1 for none.
    static int OfButton(const std::string& windowName);
    // The straight X/Y arrows and the pad's centre under root, for the XY plane's orientation.
    static void ShowOrientation(wxWindow& root, int orientXY);
};
