/*
 * Checks the material table and the tool entries that refer to it. A tool's colour picks a
 * material number, a number outside the table falls back to the first material, and a tool entry
 * joins its material with scales worked out from the tool's diameters and lengths. Entry 0 is
 * there without a table record and comes before the tools of the table.
 */
#include <gtest/gtest.h>

#include "parameters/ToolRecord.h"
#include "parameters/ToolTable.h"
#include "toolpath/GcgMaterial.h"
#include "toolpath/ToolEntries.h"

TEST(MaterialTest, ToolColourPicksMaterialInsideTheTable)
{
    // From colour 1 on the material is the colour plus 31, so 1 gives 32 and 29 gives 60; 0 and
    // below give 1.
    const struct {
        int colour;
        int material;
    } cases[] = {{1, 32}, {0, 1}, {-3, 1}, {60, 1}, {29, 60}, {30, 61}};
    for (const auto& c : cases)
        EXPECT_EQ(GcgMaterial::ForToolColour(c.colour), c.material) << c.colour;
}

TEST(MaterialTest, NumbersOutsideTheTableGiveMaterialOne)
{
    const GcgMaterial m;
    EXPECT_EQ(m.GetCount(), 60);
    for (int n : {0, -1, 61, 1000}) {
        EXPECT_EQ(m.Get(n).number, 1) << n;
        EXPECT_EQ(m.Get(n).diffuse, m.Get(1).diffuse) << n;
    }
    EXPECT_EQ(m.GetColour(60), m.GetColour(0));
    EXPECT_EQ(m.GetColour(-1), m.GetColour(0));
    EXPECT_EQ(m.Get(60).number, 60);
}

TEST(MaterialTest, EntriesCarryTheirValuesAndTheUpperThirdRepeats)
{
    const GcgMaterial m;
    const GcgMaterial::Entry& gold = m.Get(7);
    EXPECT_FLOAT_EQ(gold.ambient[0], 0.329412f);
    EXPECT_FLOAT_EQ(gold.specular[2], 0.807843f);
    EXPECT_FLOAT_EQ(gold.shininess, 0.217949f);
    EXPECT_EQ(gold.ambient[3], 1.0f);
    EXPECT_EQ(gold.specular[3], 1.0f);
    // Diffuse times 255, truncated.
    EXPECT_EQ(m.Get(2).colour, (GcgMaterial::Rgba8{137, 226, 160, 255}));
    EXPECT_FLOAT_EQ(m.Get(29).diffuse[3], 0.25f); // the translucent surface
    EXPECT_FLOAT_EQ(m.Get(30).diffuse[3], 0.33f);
    // Numbers 41 to 60 repeat 1 to 20 but keep their own number. The check on 21 below shows that
    // the repeat does not begin there already.
    for (int n = 41; n <= 60; ++n) {
        EXPECT_EQ(m.Get(n).diffuse, m.Get(n - 40).diffuse) << n;
        EXPECT_EQ(m.Get(n).shininess, m.Get(n - 40).shininess) << n;
        EXPECT_EQ(m.Get(n).number, n);
    }
    EXPECT_NE(m.Get(21).diffuse, m.Get(1).diffuse);
}

TEST(ToolEntriesTest, ShapeScaleFollowsDiameterAndLength)
{
    // Scale 1 stands for a diameter of 6 and a length of 65. A length of 0 takes the diameter's
    // scale, so 12 and 0 give 2 all round, and a diameter of 0 gives 1.
    const struct {
        double dia, len;
        XyzVector scale;
    } cases[] = {
        {12, 0, {2, 2, 2}}, {6, 65, {1, 1, 1}}, {0, 130, {1, 1, 2}}, {0, 0, {1, 1, 1}}, {3, 32.5, {0.5, 0.5, 0.5}}};
    for (const auto& c : cases) {
        const XyzVector s = ToolEntries::ShapeScale(c.dia, c.len);
        EXPECT_DOUBLE_EQ(s.x, c.scale.x) << c.dia << " " << c.len;
        EXPECT_DOUBLE_EQ(s.y, c.scale.y) << c.dia << " " << c.len;
        EXPECT_DOUBLE_EQ(s.z, c.scale.z) << c.dia << " " << c.len;
    }
}

TEST(ToolEntriesTest, TableToolsFollowEntryZeroInTableOrder)
{
    ToolTable table;
    for (int n : {5, 1, 3}) {
        ToolRecord r;
        r.numT = n;
        r.type = n + 1;
        r.dia1 = 12;
        r.len1 = 0;
        r.dia2 = 3;
        r.len2 = 65;
        r.colour = n;
        r.name = "T" + std::to_string(n);
        table.AddTool(r);
    }
    const ToolEntries entries(table);
    ASSERT_EQ(entries.Count(), 4);
    const int order[] = {0, 1, 3, 5};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(entries.At(i).toolNumber, order[i]);
    // Tool 4 is not in the table, so its index is that of entry 0.
    EXPECT_EQ(entries.IndexOf(4), 0);
    EXPECT_EQ(entries.IndexOf(3), 2);

    const ToolEntries::Entry& none = entries.At(0);
    EXPECT_EQ(none.type, 0);
    EXPECT_EQ(none.material, 1);
    EXPECT_TRUE(none.name.empty());
    EXPECT_DOUBLE_EQ(none.scale.z, 1);

    const ToolEntries::Entry& t3 = entries.At(2);
    EXPECT_EQ(t3.type, 4);
    EXPECT_EQ(t3.name, "T3");
    // Colour 3 plus 31. The scales below come from 12 / 6, 3 / 6 and 65 / 65, with the length of 0
    // taking the diameter's 2.
    EXPECT_EQ(t3.material, 34);
    EXPECT_DOUBLE_EQ(t3.scale.x, 2);
    EXPECT_DOUBLE_EQ(t3.scale.z, 2);
    EXPECT_DOUBLE_EQ(t3.scale2.x, 0.5);
    EXPECT_DOUBLE_EQ(t3.scale2.z, 1);
    EXPECT_TRUE(t3.visible);
}

TEST(ToolEntriesTest, AToolWithoutRecordGetsTheUnknownValues)
{
    const ToolEntries::Entry e = ToolEntries::FromRecord(7, nullptr);
    EXPECT_EQ(e.toolNumber, 7);
    EXPECT_EQ(e.type, 1);
    EXPECT_EQ(e.name, "unknown Tool");
    EXPECT_DOUBLE_EQ(e.dia1, 1);
    EXPECT_DOUBLE_EQ(e.len2, 15);
    // The scales are set values here: a diameter of 1 would work out as 1 / 6.
    EXPECT_DOUBLE_EQ(e.scale.x, 1);
    EXPECT_DOUBLE_EQ(e.scale2.x, 0);
    EXPECT_EQ(e.material, 1);
}
