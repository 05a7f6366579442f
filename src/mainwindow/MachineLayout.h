#pragma once

#include "foundation/AxisVector.h"
#include "foundation/XyzVector.h"

#include <string>

class GUI_Handler;

// How the main window adapts to the machine: which controls a machine kind
// shows and how they read, which axes get a row, how the jog arrows point,
// and the offset displays' texts and states.
class MachineLayout {
public:
    struct Options {
        int machineType = 0;
        bool displayM4 = false;
        bool displayM7 = false;
        bool hideZeroAll = false;
    };
    // Shows, hides and labels the machine-function controls for the machine kind.
    static void ApplyMachineKind(GUI_Handler& gui, const Options& options);
    // "S %", or "V %" on plasma and "P %" on waterjet machines.
    static std::string SpindleGroupCaption(int machineType);
    // Plasma and waterjet cutters speak of materials instead of tools.
    static bool UsesMaterials(int machineType);

    enum Panel { ProgramPanel = 0, JogPanel = 1, DiagnosticsPanel = 2, CustomPanel = 3 };
    static bool ShowsAxisRow(Panel panel, bool used, bool displayAxis, bool handwheelAxis);

    enum ArrowButton { ArrowXPlus = 0, ArrowYPlus = 1, ArrowXMinus = 2, ArrowYMinus = 3 };
    // Image-list entry of a straight jog arrow for the orientation of the XY plane (0..3).
    static int JogArrowPicture(ArrowButton button, int orientXY);

    // Colour state of the coordinate panels: 0 machine coordinates, 1 work offset, 2 transformed.
    static int OffsetState(int offsetNumber, bool transformActive);
    // Row of G54 + index in the offset choices; an empty comment reads "workpiece offset".
    static std::string OffsetRowText(int index, const std::string& comment);
    // The drum axis lies one radius below the work zero (machine coordinates).
    static XyzVector DrumPosition(const AxisVector& workZeroInMachine, double drumDiameter);
};
