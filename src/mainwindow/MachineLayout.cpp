/*
 * Translates machine options and axis flags into what the main window shows. ApplyMachineKind
 * pushes labels and visibility straight into the GUI, while the other methods compute a caption,
 * picture, state or position from their arguments and leave its use to the caller. No state is
 * kept between calls, so a changed option needs ApplyMachineKind again.
 */
#include "mainwindow/MachineLayout.h"

#include "foundation/FormatString.h"
#include "foundation/TextMark.h"
#include "interpreter/TextCatalog.h"
#include "mainwindow/GUI_Handler.h"
#include "parameters/MachineKinds.h"

namespace {
std::string Tr(const char* text)
{
    return TextCatalog::Translate(text);
}
} // namespace

void MachineLayout::ApplyMachineKind(GUI_Handler& gui, const Options& options)
{
    const bool plasma = options.machineType == MachineKinds::PlasmaCutter;
    const bool water = options.machineType == MachineKinds::WaterjetCutter;
    using H = GUI_Handler;

    if (plasma) {
        gui.SetControlLabel(H::KeyFlood, Tr("Gas Flow"));
    } else {
        // A displayed M4 takes precedence over the waterjet name, because the button then needs a
        // direction to tell it from its counterpart.
        gui.SetControlLabel(H::KeySpindleCw, options.displayM4 ? Tr("Spindle CW")
                                             : water           ? Tr("Waterjet")
                                                               : Tr("Spindle"));
        gui.SetControlLabel(H::KeyFlood, options.displayM7 ? Tr("Flood Coolant") : Tr("Coolant"));
    }
    for (int key : {H::KeyThc, H::KeyAutoVolt, H::KeyTorch, H::KeyThcReset})
        gui.ShowControls(key, plasma, "");
    gui.ShowDisplays(H::KeyThcOverride, plasma);
    for (int key : {H::KeySpindleReset, H::KeySingleStep, H::KeySpindleCw})
        gui.ShowControls(key, !plasma, "");
    gui.ShowDisplays(H::KeySpindleOverride, !plasma);
    gui.ShowControls(H::KeyToolLength, !plasma && !water, "");
    gui.ShowControls(H::KeySpindleCcw, options.displayM4, "");
    gui.ShowControls(H::KeyMist, options.displayM7, "");
    gui.ShowControls(H::KeyFlood, !water, "");
    gui.ShowControls(H::KeyZeroAll, !options.hideZeroAll, "");
    gui.SetControlLabel(H::KeyToolChange, Tr(plasma || water ? "Change Material" : "Change Tool"));
}

std::string MachineLayout::SpindleGroupCaption(int machineType)
{
    if (machineType == MachineKinds::PlasmaCutter)
        return TextMark("V %");
    if (machineType == MachineKinds::WaterjetCutter)
        return TextMark("P %");
    return TextMark("S %");
}

bool MachineLayout::UsesMaterials(int machineType)
{
    return machineType == MachineKinds::PlasmaCutter || machineType == MachineKinds::WaterjetCutter;
}

bool MachineLayout::ShowsAxisRow(Panel panel, bool used, bool displayAxis, bool handwheelAxis)
{
    switch (panel) {
    case JogPanel:
        // An axis moved by the handwheel gets a jog row even when it is hidden elsewhere.
        return used && (displayAxis || handwheelAxis);
    case DiagnosticsPanel:
        return used;
    default:
        return used && displayAxis;
    }
}

int MachineLayout::JogArrowPicture(ArrowButton button, int orientXY)
{
    // Bits 2 to 5 of w belong to X plus, Y plus, X minus and Y minus, and a set bit adds 4 to that
    // button's picture number. Orientation 0 gives w = 0x33 and pictures 18, 15, 21, 20;
    // orientation 1 gives 0x66 and 22, 15, 17, 20. The mask keeps the shift between 1 and 4.
    const int w = 0x330 >> (4 - (orientXY & 3));
    switch (button) {
    case ArrowXPlus:
        return 18 + (w & 4);
    case ArrowYPlus:
        return 15 + ((w >> 1) & 4);
    case ArrowXMinus:
        return 17 + ((w >> 2) & 4);
    case ArrowYMinus:
        return 16 + ((w >> 3) & 4);
    }
    return 18;
}

int MachineLayout::OffsetState(int offsetNumber, bool transformActive)
{
    // Machine coordinates win over an active transformation, so offset 0 gives state 0 in either
    // case.
    if (offsetNumber == 0)
        return 0;
    return transformActive ? 2 : 1;
}

std::string MachineLayout::OffsetRowText(int index, const std::string& comment)
{
    const std::string name = comment.empty() ? Tr("workpiece offset") : comment;
    // Index 0 reads G54 and index 5 reads G59. The operator's own comment is shown untranslated.
    return FormatString("G%d (%s)", 54 + index, name.c_str());
}

XyzVector MachineLayout::DrumPosition(const AxisVector& workZeroInMachine, double drumDiameter)
{
    // The work zero sits on top of the drum: at Z -20 with diameter 100, the axis is at Z -70.
    return XyzVector(workZeroInMachine[0], workZeroInMachine[1], workZeroInMachine[2] - drumDiameter * 0.5);
}
