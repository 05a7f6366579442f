#include "tools/ToolDataForm.h"

#include <gtest/gtest.h>

namespace {

ToolRecord FormTool(int type, const std::string& name = "")
{
    ToolRecord t;
    t.numT = 4;
    t.numP = 2;
    t.type = type;
    t.name = name;
    return t;
}

struct NameCase {
    int toolClass;
    int type;
    std::string material;                      // field 7 as text
    std::vector<std::pair<int, double>> typed; // field, number read
    std::string expected;
};

TEST(ToolDataForm, AutomaticNamePerToolClass)
{
    const NameCase cases[] = {
        {0, 1, "", {}, "end mill D=0.0 L=0.0"},
        {0, 1, "", {{0, 6}}, "end mill D=6.0 L=0.0"},
        {0, 2, "", {{0, 3.175}, {2, 25}}, "drill D=3.175 L=25.0"},
        // Fields the name does not read leave it alone.
        {0, 1, "", {{1, 9}, {3, 9}, {5, 9}, {8, 9}, {9, 9}}, "end mill D=0.0 L=0.0"},
        {0, 1, "", {{7, 18000}}, "end mill D=0.0 L=0.0"},
        {0, 1, "Steel", {}, "end mill D=0.0 L=0.0"}, // field 7 is a number here
        {1, 15, "Steel 2mm", {{1, 2}, {4, 45}}, "Steel 2mm H=2.0 45.000000A"},
        {1, 15, "", {{1, 2}, {4, 45}}, "beam / jet H=2.0 45.000000A"},
        {2, 15, "", {{1, 10}, {6, 3800}, {4, 300}}, "beam / jet H=10.0 P=3800.0 S=300.0"},
        {2, 15, "Alu", {{1, 10}, {6, 3800}, {4, 300}}, "Alu H=10.0 P=3800.0 S=300.0"},
        {3, 1, "", {{0, 6}}, ""},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.expected);
        ToolDataForm form(FormTool(c.type), c.toolClass);
        if (!c.material.empty())
            form.MaterialChanged(c.material);
        for (const auto& [field, value] : c.typed)
            form.FieldChanged(field, value);
        EXPECT_EQ(form.DescribeTool(), c.expected);
    }
}

TEST(ToolDataForm, TypeChangesTheNameAndUnknownTypesOpenAsCustom)
{
    ToolDataForm form(FormTool(25), 0);
    EXPECT_EQ(form.Copy().type, 0);
    EXPECT_EQ(form.DescribeTool(), "custom D=0.0 L=0.0");
    form.TypeSelected(3);
    EXPECT_EQ(form.DescribeTool(), "ball nose D=0.0 L=0.0");
    EXPECT_EQ(form.ReadBack(form.Shown(), form.Values()).type, 3);
    ToolDataForm unchanged(FormTool(25), 0);
    EXPECT_EQ(unchanged.ReadBack(unchanged.Shown(), unchanged.Values()).type, 0);
}

TEST(ToolDataForm, AutomaticStartsOnlyForAnEmptyOrExactName)
{
    EXPECT_TRUE(ToolDataForm(FormTool(1, ""), 0).StartsAutomatic());
    EXPECT_TRUE(ToolDataForm(FormTool(1, "end mill D=0.0 L=0.0"), 0).StartsAutomatic());
    EXPECT_FALSE(ToolDataForm(FormTool(1, "End mill D=0.0 L=0.0"), 0).StartsAutomatic());
    EXPECT_FALSE(ToolDataForm(FormTool(1, "my cutter"), 0).StartsAutomatic());
}

TEST(ToolDataForm, ShownTextsRoundTripTheRecord)
{
    ToolRecord t = FormTool(2, "Drill");
    t.dia1 = 3.175;
    t.len1 = 6;
    t.maxRpm = 24000;
    t.material = "kept";
    t.offset = XyzVector(-1.5, 2, 0.25);
    t.SW_ae = -3;
    t.SW_ab = 5;
    t.altZaxis = 2;
    t.toolOrient = 3;
    t.colour = 7;
    t.overrideF = true;
    ToolDataForm form(t, 0);
    const ToolDataForm::Texts shown = form.Shown();
    EXPECT_EQ(shown.fields[0], "3.175");
    EXPECT_EQ(shown.fields[2], "6.0");
    EXPECT_EQ(shown.fields[7], "24000.0");
    EXPECT_EQ(shown.cutting[0], "-3.0");
    EXPECT_EQ(shown.cutting[6], "5.0");
    const ToolDataForm::Numbers values = form.Values();
    EXPECT_EQ(values.fields[0], 3.175);
    EXPECT_EQ(values.offsets[0], -1.5);
    const ToolRecord back = form.ReadBack(shown, values);
    EXPECT_EQ(back.dia1, 3.175);
    EXPECT_EQ(back.maxRpm, 24000);
    EXPECT_EQ(back.material, "kept");
    EXPECT_EQ(back.offset.x, -1.5);
    EXPECT_EQ(back.offset.z, 0.25);
    EXPECT_EQ(back.SW_ae, -3);
    EXPECT_EQ(back.SW_ab, 5);
    EXPECT_EQ(back.altZaxis, 2);
    EXPECT_EQ(back.colour, 7);
    EXPECT_TRUE(back.overrideF);
    EXPECT_EQ(back.orientation.y, 1) << "toolOrient 3 is +Y";
}

TEST(ToolDataForm, MaterialTablesReadField7AsText)
{
    for (int cls : {1, 2}) {
        ToolRecord t = FormTool(15);
        t.maxRpm = 5000;
        t.material = "Steel";
        ToolDataForm form(t, cls);
        ToolDataForm::Texts texts = form.Shown();
        EXPECT_EQ(texts.fields[7], "Steel");
        texts.fields[7] = "Steel 2mm";
        const ToolRecord back = form.ReadBack(texts, form.Values());
        EXPECT_EQ(back.maxRpm, 0) << cls;
        EXPECT_EQ(back.material, "Steel 2mm") << cls;
    }
}

TEST(ToolDataForm, OrientationVectorFollowsTheChoice)
{
    const struct {
        int orient;
        double x, y, z;
    } cases[] = {{0, 0, 0, 1}, {1, 1, 0, 0}, {2, -1, 0, 0}, {3, 0, 1, 0}, {4, 0, -1, 0}};
    ToolDataForm form(FormTool(1), 0);
    for (const auto& c : cases) {
        ToolDataForm::Texts texts = form.Shown();
        texts.toolOrient = c.orient;
        const ToolRecord back = form.ReadBack(texts, form.Values());
        EXPECT_EQ(back.toolOrient, c.orient);
        EXPECT_EQ(back.orientation.x, c.x) << c.orient;
        EXPECT_EQ(back.orientation.y, c.y) << c.orient;
        EXPECT_EQ(back.orientation.z, c.z) << c.orient;
    }
}

// The dialog refuses a number outside its field's range at OK; a stored
// value outside it that the operator left alone reaches the form, which keeps
// the record inside the ranges.
TEST(ToolDataForm, NumbersStayInsideTheirFieldsRanges)
{
    ToolDataForm form(FormTool(1), 1);
    const ToolDataForm::Texts texts = form.Shown();
    ToolDataForm::Numbers numbers = form.Values();
    numbers.number = 0;
    numbers.place = 12345;
    numbers.fields[0] = 10000;
    numbers.fields[4] = 20000; // plasma current stops at 10000
    numbers.offsets[1] = -100000;
    numbers.cutting[3] = 41.5;
    const ToolRecord back = form.ReadBack(texts, numbers);
    EXPECT_EQ(back.numT, 1);
    EXPECT_EQ(back.numP, 9999);
    EXPECT_EQ(back.dia1, 9999.9);
    EXPECT_EQ(back.defaultS, 10000);
    EXPECT_EQ(back.offset.y, -99999.9);
    EXPECT_EQ(back.SW_fm, 41.5);
    ToolDataForm milling(FormTool(1), 0);
    EXPECT_EQ(milling.ReadBack(milling.Shown(), numbers).defaultS, 20000);
}

TEST(ToolDataForm, ChoiceNamingNoItemKeepsTheStoredValue)
{
    ToolRecord t = FormTool(1);
    t.altSpindle = 1;
    t.altZaxis = 7;
    t.toolOrient = 9;
    ToolDataForm form(t, 0);
    ToolDataForm::Texts texts = form.Shown();
    EXPECT_EQ(texts.altSpindle, -1);
    EXPECT_EQ(texts.altZaxis, -1);
    EXPECT_EQ(texts.toolOrient, -1);
    ToolRecord back = form.ReadBack(texts, form.Values());
    EXPECT_EQ(back.altSpindle, 1);
    EXPECT_EQ(back.altZaxis, 7);
    EXPECT_EQ(back.toolOrient, 9);
    EXPECT_EQ(back.orientation.x + back.orientation.y + back.orientation.z, 0);
    texts.altZaxis = 3;
    back = form.ReadBack(texts, form.Values());
    EXPECT_EQ(back.altZaxis, 3) << "the operator's pick wins";
}

} // namespace
