// The Tool Data dialog in the three tool classes: what it shows, how the
// automatic name follows the fields, and what OK hands back.

#include "tools/gui/ToolDialog.h"
#include "tools/ToolTypeImageIndex.h"
#include "tools/gui/ToolTypeIcons.h"

#include "ToolGuiFixture.h"
#include "support/gui/Screenshot.h"

#include <wx/choice.h>
#include <wx/imaglist.h>
#include <wx/stattext.h>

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

TEST_F(ToolDialogTest, OkReturnsTheEditedToolClampedAndMapped)
{
    SetMachine(5);
    ToolRecord stored = Tool(3, 1, "Steel", 25);
    stored.maxRpm = 500;
    stored.altSpindle = 1; // names no item of the choice
    ToolDialog dialog(Frame(), stored);
    EXPECT_EQ(Find<wxChoice>(dialog, "spindle")->GetSelection(), wxNOT_FOUND);
    Type(dialog, "toolField7", "Steel 2mm");
    Type(dialog, "toolField1", "2");
    Type(dialog, "toolField4", "45");
    Type(dialog, "toolNumber", "0"); // OK while the field still has the focus
    Find<wxChoice>(dialog, "orientation")->SetSelection(2);
    EXPECT_TRUE(dialog.TransferDataFromWindow());
    ToolRecord out;
    dialog.GetTool(out);
    EXPECT_EQ(out.numT, 1);
    EXPECT_EQ(out.type, 0);
    EXPECT_EQ(out.maxRpm, 0);
    EXPECT_EQ(out.material, "Steel 2mm");
    EXPECT_EQ(out.altSpindle, 1);
    EXPECT_EQ(out.orientation.x, -1);
    EXPECT_EQ(dialog.DescribeTool(), "Steel 2mm H=2.0 45.000000A");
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
