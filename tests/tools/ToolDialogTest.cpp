// The Tool Data dialog in the three tool classes: what it shows, how the
// automatic name follows the fields, and what OK hands back.

#include "tools/gui/ToolDialog.h"
#include "tools/ToolFieldTexts.h"
#include "tools/ToolTypeImageIndex.h"
#include "tools/gui/ToolTypeIcons.h"

#include "ToolGuiFixture.h"
#include "support/gui/Screenshot.h"

#include <wx/choice.h>
#include <wx/imaglist.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <memory>
#include <set>

namespace {

struct ClassCase {
    int machineKind;
    const char* title;
    const char* field4;
    const char* unit4;
    const char* field7;
    const char* screenshot;
};

const ClassCase kClasses[] = {
    {0, "Tool Data", "Default S", "/min", "Max. RPM", "ToolDialog_milling"},
    {5, "Material properties", "Current", "A", "Material", "ToolDialog_plasma"},
    {6, "Material properties", "Sand flow", "g/min", "Material", "ToolDialog_waterjet"},
};

using ToolDialogTest = ToolGuiTest;

TEST_F(ToolDialogTest, TitleAndLabelsFollowTheToolClass)
{
    for (const ClassCase& c : kClasses) {
        SCOPED_TRACE(c.title);
        SetMachine(c.machineKind);
        ToolDialog dialog(Frame(), Tool(1, 0, "", 15));
        dialog.Show();
        FlushGui(&dialog);
        EXPECT_EQ(dialog.GetTitle().utf8_string(), c.title);
        EXPECT_EQ(Find<wxStaticText>(dialog, "fieldLabel4")->GetLabel().utf8_string(), c.field4);
        EXPECT_EQ(Find<wxStaticText>(dialog, "fieldUnit4")->GetLabel().utf8_string(), c.unit4);
        EXPECT_EQ(Find<wxStaticText>(dialog, "fieldLabel7")->GetLabel().utf8_string(), c.field7);
        const wxImage shot = SaveScreenshot(&dialog, c.screenshot);
        EXPECT_TRUE(IsPainted(shot, wxRect(0, 0, shot.GetWidth(), shot.GetHeight())));
        dialog.Hide();
    }
}

TEST_F(ToolDialogTest, AutomaticNameClearedByTypingRefilledByTicking)
{
    SetMachine(0);
    ToolDialog dialog(Frame(), Tool(1, 0, "", 1));
    dialog.Show();
    auto* automatic = Find<wxCheckBox>(dialog, "automatic");
    EXPECT_TRUE(automatic->GetValue());
    EXPECT_EQ(TextOf(dialog, "toolName"), "end mill D=0.0 L=0.0");
    Type(dialog, "toolField0", "6");
    EXPECT_EQ(TextOf(dialog, "toolName"), "end mill D=6.0 L=0.0");
    Type(dialog, "toolField3", "9"); // not part of the name
    EXPECT_EQ(TextOf(dialog, "toolName"), "end mill D=6.0 L=0.0");

    Type(dialog, "toolName", "my cutter");
    EXPECT_FALSE(automatic->GetValue());
    Type(dialog, "toolField2", "25");
    EXPECT_EQ(TextOf(dialog, "toolName"), "my cutter");

    automatic->SetValue(true);
    wxCommandEvent tick(wxEVT_CHECKBOX, automatic->GetId());
    tick.SetEventObject(automatic);
    tick.SetInt(1);
    automatic->ProcessWindowEvent(tick);
    EXPECT_EQ(TextOf(dialog, "toolName"), "end mill D=6.0 L=25.0");
    SaveScreenshot(&dialog);
}

TEST_F(ToolDialogTest, OpensAutomaticOnlyForAnEmptyOrExactName)
{
    SetMachine(0);
    const struct {
        const char* name;
        bool automatic;
    } cases[] = {{"", true}, {"end mill D=0.0 L=0.0", true}, {"End Mill D=0.0 L=0.0", false}, {"other", false}};
    for (const auto& c : cases) {
        ToolDialog dialog(Frame(), Tool(1, 0, c.name, 1));
        EXPECT_EQ(dialog.IsAutomatic(), c.automatic) << c.name;
    }
}

// OK refuses a number outside its field's range, naming the field, and
// leaves it as typed; corrected, OK hands back the edited tool with its
// choices mapped.
TEST_F(ToolDialogTest, OkRefusesANumberOutsideItsRangeAndReturnsTheEditedToolMapped)
{
    SetMachine(5);
    ToolRecord stored = Tool(3, 1, "Steel", 25);
    stored.maxRpm = 500;
    stored.altSpindle = 1; // names no item of the choice
    ToolDialog dialog(Frame(), stored);
    EXPECT_EQ(Find<wxChoice>(dialog, "spindle")->GetSelection(), wxNOT_FOUND);
    std::string told;
    Dialogs().Expect("Material properties", [&told](wxDialog& d) {
        Type(d, "toolField7", "Steel 2mm");
        Type(d, "toolField1", "2");
        Type(d, "toolField4", "45");
        auto* number = Find<wxTextCtrl>(d, "toolNumber");
        const auto typeNumber = [number](const char* text) {
            number->SetFocus();
            number->Clear();
            for (const char* k = text; *k; ++k)
                GuiAct::Type(*number, static_cast<wchar_t>(*k));
        };
        typeNumber("0");
        Dialogs().Answer("Material properties", wxID_OK, [&told](wxDialog& box) {
            told = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
        });
        GuiAct::Press(d, wxID_OK); // while the field still has the focus
        EXPECT_TRUE(d.IsModal()) << "refused, not clamped to 1";
        EXPECT_EQ(number->GetValue(), "0") << "kept as typed";
        typeNumber("7 ");
        Find<wxChoice>(d, "orientation")->SetSelection(2);
        GuiAct::Press(d, wxID_OK);
    });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(told.substr(0, told.find('\n')), "\"Number\": \"0\" is outside the range 1 to 999999999.");
    ToolRecord out;
    dialog.GetTool(out);
    EXPECT_EQ(out.numT, 7);
    EXPECT_EQ(out.type, 0);
    EXPECT_EQ(out.maxRpm, 0);
    EXPECT_EQ(out.material, "Steel 2mm");
    EXPECT_EQ(out.altSpindle, 1);
    EXPECT_EQ(out.orientation.x, -1);
    EXPECT_EQ(dialog.DescribeTool(), "Steel 2mm H=2.0 45.000000A");
}

// Every tool type is in view across the list's width, reached by scrolling
// down, and chosen by a click on it: the automatic name takes its name.
TEST_F(ToolDialogTest, EveryToolTypeCanBeSeenAndChosenByAClick)
{
    SetMachine(0);
    ToolDialog dialog(Frame(), Tool(1, 0, "", 1));
    dialog.Show();
    FlushGui(&dialog);
    auto* types = Find<wxListCtrl>(dialog, "typeList");
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->GetItemCount(), ToolFieldTexts::NumTypes);
    // Across, every row lies inside the list as it opens: nothing is cut at
    // a side no scroll bar reaches.
    const wxRect client(types->GetClientSize());
    for (int type = 0; type < ToolFieldTexts::NumTypes; ++type) {
        wxRect row;
        ASSERT_TRUE(types->GetItemRect(type, row));
        EXPECT_TRUE(row.x >= 0 && row.GetRight() < client.width)
            << "type " << type << " across " << row.x << " to " << row.GetRight() << " of " << client.width;
    }
    wxUIActionSimulator mouse;
    for (int type = ToolFieldTexts::NumTypes - 1; type >= 0; --type) {
        SCOPED_TRACE(type);
        types->EnsureVisible(type); // as the scroll bar does
        FlushGui(&dialog);
        wxRect row;
        ASSERT_TRUE(types->GetItemRect(type, row));
        EXPECT_TRUE(client.Contains(row.GetTopLeft()) && client.Contains(row.GetBottomRight()))
            << "row at " << row.x << "," << row.y << " " << row.width << "x" << row.height << " in " << client.width
            << "x" << client.height;
        mouse.MouseMove(
            types->ClientToScreen(wxPoint(row.x + std::min(row.width, client.width) / 2, row.y + row.height / 2)));
        mouse.MouseClick();
        EXPECT_TRUE(FlushGuiUntil(
            [&] { return types->GetItemState(type, wxLIST_STATE_SELECTED) == wxLIST_STATE_SELECTED; }, &dialog));
        const std::string name = TextOf(dialog, "toolName");
        EXPECT_EQ(name.rfind(ToolFieldTexts::TypeName(type) + " D=", 0), 0u) << name;
    }
    dialog.Hide();
}

} // namespace

namespace {

TEST_F(ToolDialogTest, TypeIconsAreOpaqueBlackOnWhiteAndDistinct)
{
    std::unique_ptr<wxImageList> icons(CreateToolTypeImageList());
    ASSERT_EQ(icons->GetImageCount(), ToolTypeIconCount);
    std::set<std::string> pictures;
    for (int i = 0; i < icons->GetImageCount(); ++i) {
        const wxImage image = icons->GetBitmap(i).ConvertToImage();
        ASSERT_EQ(image.GetWidth(), 16) << i;
        ASSERT_EQ(image.GetHeight(), 16) << i;
        EXPECT_FALSE(image.HasMask() && image.GetMaskRed() == 0 && image.GetMaskGreen() == 0) << i;
        int black = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                black += image.GetRed(x, y) == 0 && image.GetGreen(x, y) == 0 && image.GetBlue(x, y) == 0;
        if (i == 0)
            EXPECT_EQ(black, 0) << "index 0 is blank";
        else
            EXPECT_GT(black, 8) << i;
        pictures.insert(std::string(reinterpret_cast<const char*>(image.GetData()), 16 * 16 * 3));
    }
    EXPECT_EQ(pictures.size(), static_cast<size_t>(ToolTypeIconCount)) << "every icon its own picture";
}

} // namespace
