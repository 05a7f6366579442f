// "Color selection": the buttons show the tool-path colours, a click picks
// the button's index, and the Tool Data dialog takes the pick on OK only.

#include "tools/gui/MaterialPicker.h"
#include "toolpath/GcgMaterial.h"
#include "tools/gui/MaterialColourPicker.h"
#include "tools/gui/ToolDialog.h"

#include "ToolGuiFixture.h"
#include "support/gui/Screenshot.h"

#include <wx/button.h>

#include <string>

namespace {

using MaterialPickerTest = ToolGuiTest;

// Converts a table colour to the toolkit's type, so that it compares directly with a button's
// background.
wxColour Entry(const GcgMaterial& materials, int n)
{
    const GcgMaterial::Rgba8 c = materials.GetColour(n);
    return wxColour(c.r, c.g, c.b);
}

// Buttons are named after the material entry, not the index they pick: index 4 is ID_BUTTON34, and
// index 0 is ID_BUTTON30.
wxButton* ColourButton(wxWindow& dialog, int entry)
{
    return Find<wxButton>(dialog, ("ID_BUTTON" + std::to_string(entry)).c_str());
}

// Handles the click synchronously without a running event loop, so its effect can be checked on
// the next line. The sender is set by hand because a hand-made event carries none.
void Click(wxButton& button)
{
    wxCommandEvent click(wxEVT_BUTTON, button.GetId());
    click.SetEventObject(&button);
    button.ProcessWindowEvent(click);
}

TEST_F(MaterialPickerTest, ThirtyButtonsInRowsOfThreeShowTheToolColours)
{
    const GcgMaterial materials;
    MaterialPicker dialog(Frame(), materials);
    dialog.Show();
    FlushGui(&dialog);
    EXPECT_EQ(dialog.GetTitle().utf8_string(), "Color selection");
    // Index 0 is drawn with the default material, index k with entry 30 + k.
    EXPECT_EQ(ColourButton(dialog, 30)->GetBackgroundColour(), Entry(materials, 0));
    for (int k = 1; k < 30; ++k)
        EXPECT_EQ(ColourButton(dialog, 30 + k)->GetBackgroundColour(), Entry(materials, 30 + k)) << k;
    // Index 29 has the last button, ID_BUTTON59.
    EXPECT_EQ(wxWindow::FindWindowByName("ID_BUTTON60", &dialog), nullptr);
    for (int k = 3; k < 30; ++k) {
        // Each button is held against the one three places earlier, which must share its column
        // and lie higher: ID_BUTTON33 sits under ID_BUTTON30.
        const wxPoint above = ColourButton(dialog, 30 + k - 3)->GetPosition();
        const wxPoint here = ColourButton(dialog, 30 + k)->GetPosition();
        EXPECT_EQ(here.x, above.x) << k;
        EXPECT_GT(here.y, above.y) << k;
    }
    dialog.Hide();
}

TEST_F(MaterialPickerTest, ClickPicksTheButtonsIndexAndColour)
{
    const GcgMaterial materials;
    MaterialPicker dialog(Frame(), materials);
    // The start value is no possible index, so a GetSelection that failed to write it would show.
    int index = -7;
    EXPECT_EQ(dialog.GetSelection(index), Entry(materials, 0));
    EXPECT_EQ(index, 0);
    const struct {
        int button;
        int entry;
    } cases[] = {{29, 59}, {4, 34}, {0, 0}, {1, 31}};
    // Picking 0 after 4 shows that the first button can be chosen again and gives entry 0, not 30.
    // Index 1 comes last, and the swatch check below relies on it.
    for (const auto& c : cases) {
        Click(*ColourButton(dialog, 30 + c.button));
        EXPECT_EQ(dialog.GetSelection(index), Entry(materials, c.entry)) << c.button;
        EXPECT_EQ(index, c.button);
    }
    Click(*Find<wxButton>(dialog, "ID_BUTTON2")); // the swatch picks nothing
    EXPECT_EQ(dialog.GetSelection(index), Entry(materials, 31));
    EXPECT_EQ(index, 1);
}

TEST_F(MaterialPickerTest, PresetShowsTheIndexsColourAndStrangersBecomeZero)
{
    const GcgMaterial materials;
    MaterialPicker dialog(Frame(), materials);
    const struct {
        int preset;
        int index;
        int entry;
    } cases[] = {{12, 12, 42}, {29, 29, 59}, {-1, 0, 0}, {60, 0, 0}, {45, 45, 0}};
    // Index 45 is kept although 30 + 45 = 75 has no entry, so only its colour falls back to entry
    // 0; -1 and 60 lose the index too.
    for (const auto& c : cases) {
        dialog.SetSelection(c.preset);
        int index = -7;
        EXPECT_EQ(dialog.GetSelection(index), Entry(materials, c.entry)) << c.preset;
        EXPECT_EQ(index, c.index) << c.preset;
    }
}

TEST_F(MaterialPickerTest, ToolDataTakesThePickedColourOnOkOnly)
{
    SetMachine(0);
    const GcgMaterial materials;
    const MaterialColourPicker picker(materials);
    // The tool's colour, the cancelled pick and the taken pick differ.
    ASSERT_NE(Entry(materials, 33), Entry(materials, 50));
    ASSERT_NE(Entry(materials, 33), Entry(materials, 35));
    ToolRecord stored = Tool(2, 0, "", 1);
    // Colour 3 is drawn with entry 30 + 3 = 33, the swatch's expected background.
    stored.colour = 3;
    ToolDialog dialog(Frame(), stored, &picker);
    dialog.Show();
    FlushGui(&dialog);
    auto* swatch = Find<wxButton>(dialog, "pathColour");
    ASSERT_NE(swatch, nullptr);
    EXPECT_TRUE(swatch->IsEnabled());
    EXPECT_EQ(swatch->GetBackgroundColour(), Entry(materials, 33));

    // Cancel after a click keeps the tool's colour.
    Dialogs().Expect("Color selection", [](wxDialog& picking) {
        int index = -1;
        // The cast holds because the expectation matches the picker's title.
        static_cast<MaterialPicker&>(picking).GetSelection(index);
        EXPECT_EQ(index, 3); // preset from the tool
        Click(*ColourButton(picking, 50));
        GuiAct::Press(picking, wxID_CANCEL);
    });
    // The click opens the modal picker and returns only once the handler registered above has
    // closed it, so that handler has to be in place first.
    Click(*swatch);
    EXPECT_EQ(swatch->GetBackgroundColour(), Entry(materials, 33));

    Dialogs().Expect("Color selection", [](wxDialog& picking) {
        Click(*ColourButton(picking, 35));
        FlushGui(&picking);
        SaveScreenshot(&picking, "MaterialPicker");
        GuiAct::Press(picking, wxID_OK);
    });
    Click(*swatch);
    // Nothing pending proves that the picker opened both times; an unchanged swatch after Cancel
    // would not show it.
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_EQ(swatch->GetBackgroundColour(), Entry(materials, 35));
    EXPECT_TRUE(dialog.TransferDataFromWindow());
    ToolRecord out;
    dialog.GetTool(out);
    // Entry 35 goes back into the record as index 35 - 30 = 5, after the transfer from the window.
    EXPECT_EQ(out.colour, 5);
    dialog.Hide();
}

} // namespace
