// What the import dialogs show and read back, without the controls: the
// layer table, the layer form and the import form's rules.
#include "import/DxfImportForm.h"
#include "import/DxfLayerAssignment.h"
#include "import/LayerForm.h"
#include "import/LayerTable.h"

#include "postprocessor/PostProcessor.h"

#include <gtest/gtest.h>

namespace {

using PP = PostProcessor;

// Of a layer with only a point, one with a line and one merely declared by name, Rows keeps just
// the one with the line.
TEST(LayerTable, ListsLayersWithSegmentsOnly)
{
    PP pp;
    pp.GCaddPoint(DL_PointData(1, 1, 0), "Points", 0);
    pp.GCaddLine(DL_LineData(0, 0, 0, 5, 0, 0), "Lines");
    pp.PP_SmartWOP(DL_LayerData("Declared", 0), 0, "");
    auto& p = pp.m_layers[static_cast<std::size_t>(pp.GetLayerIndex("Lines"))].m_params;
    p.m_enabled = false;
    p.m_spindleSpeed = 500;
    p.m_xyFeed = 0.25;
    p.m_zDepth = -1;
    p.m_drillCycle = 83;
    p.m_drillTool = 4;
    const auto rows = LayerTable::Rows(pp);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), static_cast<std::size_t>(LayerTable::Columns));
    EXPECT_EQ(rows[0][0], "0");
    EXPECT_EQ(rows[0][1], "Lines");
    // Cells are text: speed 500 and depth -1 gain a decimal, 0.25 keeps both of its own, and cycle
    // and tool numbers stay whole.
    EXPECT_EQ(rows[0][2], "500.0");
    EXPECT_EQ(rows[0][6], "-1.0");
    EXPECT_EQ(rows[0][8], "0.25");
    EXPECT_EQ(rows[0][9], "83");
    EXPECT_EQ(rows[0][15], "4");
    EXPECT_EQ(LayerTable::Headings().size(), static_cast<std::size_t>(LayerTable::Columns));
}

TEST(LayerForm, FillsAndReadsBackWithTheDrillCycleTable)
{
    PP::tLayerParams p;
    p.m_enabled = true;
    p.m_tool = 7;
    p.m_spindleSpeed = 12000;
    p.m_xyFeed = 1.25;
    p.m_zDepth = -3;
    p.m_drillCycle = 0;
    p.m_drillFeed = 150;
    const LayerForm shown = LayerForm::From(p, true);
    EXPECT_EQ(shown.spindle, 12000.0);
    EXPECT_EQ(shown.xyFeed, 1.25);
    EXPECT_EQ(shown.zDepth, -3.0);
    EXPECT_EQ(shown.tool, 7);
    // cycleChoice is the position in the dialog's list, not the cycle number: a stored 0 shows as
    // choice 3, while choice 2 stands for cycle 83.
    EXPECT_EQ(shown.cycleChoice, 3);

    struct Case {
        int storedCycle;
        bool withDrill;
        int choiceChosen; // -1: keep what is shown
        int expectedCycle;
    };
    // A stored 80 left untouched comes back as 81. Without drill points 83 becomes 81 too, and
    // choice 7, which matches no cycle, leaves the stored 82 alone.
    const Case cases[] = {
        {0, true, 2, 83}, {80, true, -1, 81}, {82, true, -1, 82}, {83, false, -1, 81}, {82, true, 7, 82}};
    for (const Case& c : cases) {
        p.m_drillCycle = c.storedCycle;
        LayerForm f = LayerForm::From(p, c.withDrill);
        if (c.choiceChosen >= 0)
            f.cycleChoice = c.choiceChosen;
        // The copy gives back the stored values to start from, so a field that Into does not write
        // keeps them.
        PP::tLayerParams back = p;
        f.Into(back);
        EXPECT_EQ(back.m_drillCycle, c.expectedCycle) << c.storedCycle << " " << c.choiceChosen;
        // Without drill points the dialog's initial drill values come back.
        EXPECT_EQ(back.m_drillFeed, c.withDrill ? 150.0 : 0.0);
        EXPECT_EQ(back.m_spindleSpeed, 12000);
    }
}

TEST(DxfImportForm, TextsEnablingAndInch)
{
    DXF_Settings s([] { return int64_t{5}; });
    s.SetDefaults();
    PP pp;
    pp.GCaddLine(DL_LineData(0, 0, 0, 10, 20, 0), "L");
    DxfImportForm form(s, pp);
    // FindField returns null for an unknown id, as checked below, so only ids known to exist may
    // be dereferenced like this.
    EXPECT_EQ(form.Text(*DxfImportForm::FindField("ID_Zdepth")), "0.0");
    EXPECT_EQ(form.Text(*DxfImportForm::FindField("ID_Spindle")), "5000.0");
    EXPECT_EQ(form.RelativeSafeZ(), "10.000");
    EXPECT_EQ(form.SafeZLabel(), "Safe Z");
    EXPECT_FALSE(form.HasDrillPoints());
    EXPECT_EQ(DxfImportForm::FindField("ID_Nothing"), nullptr);

    // The form works on the settings object itself: the number is in s at once, without Apply.
    form.SetNumber(*DxfImportForm::FindField("ID_XYFeed"), 1234.5);
    EXPECT_EQ(s.Feedrate, 1234.5);

    form.SetInch(true);
    EXPECT_EQ(form.Text(*DxfImportForm::FindField("ID_ScaleValue")), "25.4");
    // The line ends at (10, 20), so the scale of 25.4 gives 10 * 25.4 = 254.0 and 20 * 25.4 =
    // 508.0.
    form.Apply();
    const auto ext = form.Extremas();
    EXPECT_EQ(ext[1], "254.0");
    EXPECT_EQ(ext[3], "508.0");
    EXPECT_EQ(ext[7], "508.0");
    form.SetInch(false);
    EXPECT_EQ(form.Text(*DxfImportForm::FindField("ID_ScaleValue")), "1.0");

    s.Individual = 1;
    EXPECT_EQ(form.SafeZLabel(), "Safe Z (G53)\nfor Tool change");
}

TEST(DxfImportForm, LayersLeftOutInIndividualModeComeBackInGlobalMode)
{
    DXF_Settings s;
    s.SetDefaults();
    PP pp;
    pp.GCaddLine(DL_LineData(0, 0, 0, 10, 0, 0), "New");
    pp.GCaddLine(DL_LineData(0, 5, 0, 10, 5, 0), "Off");
    // Switched off before the form is made and while the mode is still global, so this counts as
    // the operator's own choice. The next test makes its form with individual mode already set.
    pp.m_layers[1].m_params.m_enabled = false;
    DxfImportForm form(s, pp);
    s.Individual = 1;
    // No layer has a record in s, so both names come back in layer order, even that of the layer
    // that was already off.
    EXPECT_EQ(form.Apply(), std::vector<std::string>({"New", "Off"}));
    EXPECT_FALSE(pp.m_layers[0].m_params.m_enabled);
    s.Individual = 0;
    EXPECT_TRUE(form.Apply().empty());
    EXPECT_TRUE(pp.m_layers[0].m_params.m_enabled);
    // The layer the operator had switched off stays off.
    EXPECT_FALSE(pp.m_layers[1].m_params.m_enabled);
}

TEST(DxfImportForm, LayersTheImportLeftOutBeforeTheDialogComeBackInGlobalMode)
{
    // Stored per-layer settings: the import applies them before the dialog
    // opens, so a layer without a record is already off when the form is made.
    DXF_Settings s;
    s.SetDefaults();
    s.Individual = 1;
    s.m_layers[0].Name = "Known";
    s.m_layers[0].used = true;
    s.m_layers[1].Name = "KnownOff";
    s.m_layers[1].used = false;
    PP pp;
    pp.GCaddLine(DL_LineData(0, 0, 0, 10, 0, 0), "Known");
    pp.GCaddLine(DL_LineData(0, 5, 0, 10, 5, 0), "New");
    pp.GCaddLine(DL_LineData(0, 9, 0, 10, 9, 0), "KnownOff");
    // KnownOff is switched off as well but is not reported: it has a record, and that record says
    // it is unused. Only a layer without one is named.
    EXPECT_EQ(DxfLayerAssignment(s, pp).ApplySettings(), std::vector<std::string>({"New"}));
    ASSERT_FALSE(pp.m_layers[1].m_params.m_enabled);
    DxfImportForm form(s, pp);
    s.Individual = 0;
    EXPECT_TRUE(form.Apply().empty());
    EXPECT_TRUE(pp.m_layers[0].m_params.m_enabled);
    EXPECT_TRUE(pp.m_layers[1].m_params.m_enabled) << "the layer without a record is cut with the global values";
    // The layer remembered as off stays off.
    EXPECT_FALSE(pp.m_layers[2].m_params.m_enabled);
}

} // namespace
