/*
 * Checks how the machine kind and a few flags decide which keys are shown and how they are
 * labelled, and tests the layout helpers for pictures, captions, axis rows and offsets. The
 * fixture registers keys with a GUI_Handler over recording widgets, applies a machine kind, then
 * reads label and visibility back from the widgets. The helper tests need no GUI and compare
 * return values directly.
 */
#include "mainwindow/MachineLayout.h"

#include "RecordingWidgets.h"
#include "mainwindow/GUI_Handler.h"
#include "parameters/MachineKinds.h"

#include <gtest/gtest.h>

namespace {

using H = GUI_Handler;

// One window per key; the window id is the key + 1000.
class MachineKindTest : public ::testing::Test {
protected:
    MachineKindTest()
        : m_gui(
              m_widgets, [](int) { return true; }, [] { return 0; })
    {
        for (int key : {H::KeySpindleCw, H::KeySpindleCcw, H::KeyMist, H::KeyFlood, H::KeyToolLength, H::KeyToolChange,
                        H::KeySpindleReset, H::KeyZeroAll, H::KeyThc, H::KeyAutoVolt, H::KeyTorch, H::KeyThcReset,
                        H::KeySingleStep})
            m_gui.AddControl(H::ControlKind::Plain, key, key + 1000);
        // The sliders are added to the widgets as sliders first and registered as displays
        // afterwards.
        for (int key : {H::KeySpindleOverride, H::KeyThcOverride}) {
            m_widgets.Add(key + 1000, GuiWidgets::DisplayKind::Slider);
            m_gui.AddDisplay(GuiWidgets::DisplayKind::Slider, key, key + 1000);
        }
    }
    // Applies the same offset of 1000 as the registration; the two must change together.
    RecordingWidgets::Widget& W(int key) { return m_widgets[key + 1000]; }

    // Declared before the handler, whose constructor receives it.
    RecordingWidgets m_widgets;
    GUI_Handler m_gui;
};

TEST_F(MachineKindTest, Plasma)
{
    MachineLayout::ApplyMachineKind(m_gui, {MachineKinds::PlasmaCutter, false, false, false});
    EXPECT_EQ(W(H::KeyFlood).label, "Gas Flow");
    EXPECT_EQ(W(H::KeyToolChange).label, "Change Material");
    for (int key : {H::KeyThc, H::KeyAutoVolt, H::KeyTorch, H::KeyThcReset, H::KeyThcOverride, H::KeyFlood})
        EXPECT_TRUE(W(key).shown) << key;
    for (int key : {H::KeySingleStep, H::KeySpindleOverride, H::KeyToolLength, H::KeySpindleCw, H::KeySpindleReset})
        EXPECT_FALSE(W(key).shown) << key;
    EXPECT_EQ(MachineLayout::SpindleGroupCaption(MachineKinds::PlasmaCutter), "V %");
    EXPECT_TRUE(MachineLayout::UsesMaterials(MachineKinds::PlasmaCutter));
}

TEST_F(MachineKindTest, WaterjetAndMilling)
{
    MachineLayout::ApplyMachineKind(m_gui, {MachineKinds::WaterjetCutter, false, false, false});
    EXPECT_EQ(W(H::KeySpindleCw).label, "Waterjet");
    EXPECT_FALSE(W(H::KeyFlood).shown);
    EXPECT_FALSE(W(H::KeyToolLength).shown);
    EXPECT_EQ(MachineLayout::SpindleGroupCaption(MachineKinds::WaterjetCutter), "P %");

    // Applied to the same GUI on purpose: the waterjet has just hidden flood and tool length, and
    // milling must show them again. With the first two flags off, the labels name no direction or
    // coolant type.
    MachineLayout::ApplyMachineKind(m_gui, {MachineKinds::MillingMachine, false, false, true});
    EXPECT_EQ(W(H::KeySpindleCw).label, "Spindle");
    EXPECT_EQ(W(H::KeyFlood).label, "Coolant");
    EXPECT_EQ(W(H::KeyToolChange).label, "Change Tool");
    EXPECT_FALSE(W(H::KeySpindleCcw).shown);
    EXPECT_FALSE(W(H::KeyMist).shown);
    EXPECT_TRUE(W(H::KeyFlood).shown);
    EXPECT_TRUE(W(H::KeyToolLength).shown);
    EXPECT_FALSE(W(H::KeyThc).shown);
    EXPECT_FALSE(W(H::KeyZeroAll).shown);
    EXPECT_EQ(MachineLayout::SpindleGroupCaption(MachineKinds::MillingMachine), "S %");

    // With the first two flags on, the second direction and mist appear and the labels become
    // specific. Zero-all returns as the third flag goes off.
    MachineLayout::ApplyMachineKind(m_gui, {MachineKinds::MillingMachine, true, true, false});
    EXPECT_EQ(W(H::KeySpindleCw).label, "Spindle CW");
    EXPECT_EQ(W(H::KeyFlood).label, "Flood Coolant");
    EXPECT_TRUE(W(H::KeySpindleCcw).shown);
    EXPECT_TRUE(W(H::KeyMist).shown);
    EXPECT_TRUE(W(H::KeyZeroAll).shown);
}

TEST(MachineLayoutTest, JogArrowPicturesByOrientation)
{
    // Rows are orientations, columns are buttons. Buttons 0 and 2 share their pictures between
    // orientations 0 and 3 and between 1 and 2, while buttons 1 and 3 pair 0 with 1 and 2 with 3.
    const int expected[4][4] = {{18, 15, 21, 20}, {22, 15, 17, 20}, {22, 19, 17, 16}, {18, 19, 21, 16}};
    for (int orient = 0; orient < 4; ++orient)
        for (int button = 0; button < 4; ++button)
            EXPECT_EQ(MachineLayout::JogArrowPicture(static_cast<MachineLayout::ArrowButton>(button), orient),
                      expected[orient][button])
                << "orientation " << orient << " button " << button;
}

TEST(MachineLayoutTest, AxisRowsOffsetTextsAndDrum)
{
    using P = MachineLayout;
    // The flags are varied to show which one counts: the diagnostics panel follows the first
    // alone, and the program panel goes when the second is off even though the third is on.
    EXPECT_TRUE(P::ShowsAxisRow(P::ProgramPanel, true, true, false));
    EXPECT_FALSE(P::ShowsAxisRow(P::ProgramPanel, true, false, true));
    EXPECT_TRUE(P::ShowsAxisRow(P::JogPanel, true, false, true));
    EXPECT_TRUE(P::ShowsAxisRow(P::DiagnosticsPanel, true, false, false));
    EXPECT_FALSE(P::ShowsAxisRow(P::DiagnosticsPanel, false, true, true));
    EXPECT_FALSE(P::ShowsAxisRow(P::CustomPanel, true, false, true));

    // A zero first argument gives state 0 even with the flag set; otherwise the flag chooses
    // between 1 and 2.
    EXPECT_EQ(P::OffsetState(0, true), 0);
    EXPECT_EQ(P::OffsetState(2, false), 1);
    EXPECT_EQ(P::OffsetState(2, true), 2);
    // The row index counts from G54, so 1 is G55. An empty name falls back to a fixed description.
    EXPECT_EQ(P::OffsetRowText(1, "Vice"), "G55 (Vice)");
    EXPECT_EQ(P::OffsetRowText(0, ""), "G54 (workpiece offset)");

    AxisVector zero;
    zero[0] = 100, zero[1] = 50, zero[2] = -20;
    // X and Y pass through unchanged; only Z differs, going from -20 to -40.
    const XyzVector drum = P::DrumPosition(zero, 40);
    EXPECT_DOUBLE_EQ(drum.x, 100);
    EXPECT_DOUBLE_EQ(drum.y, 50);
    EXPECT_DOUBLE_EQ(drum.z, -40);
}

} // namespace
